// The containers of widgets.h: layouts (rows, right-to-left rows, columns), grids, scroll areas,
// panels and floating windows, and where each places its next item. The items placed in them are
// in widgets.cpp.

#include "platform/fatal.h"
#include "ui/detail.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

namespace tarmel::ui {

// Where the next item goes: the frame on top of the layout stack decides.
namespace detail {

// Sets the whole layout stack aside, so that items inside a new window or table are not placed by
// layouts outside it. With an empty stack `place` simply follows ImGui's cursor.
void push_layout_scope() {
    State& s = state();
    s.saved_layouts.push_back(std::move(s.layouts));
    // A moved-from vector has no guaranteed contents, so it is emptied explicitly.
    s.layouts.clear();
}

// Brings back the stack of the matching push and discards whatever the inner scope still held.
// Scopes must therefore close in the reverse order of opening.
void pop_layout_scope() {
    State& s = state();
    if (s.saved_layouts.empty()) {
        return;
    }
    s.layouts = std::move(s.saved_layouts.back());
    s.saved_layouts.pop_back();
}

namespace {

// Moves the cursor to where the frame puts its next item of the given size.
void move_to_next_slot(LayoutFrame& f, ImVec2 size) {
    const ImGuiStyle& style = ImGui::GetStyle();
    switch (f.kind) {
        case LayoutKind::Horizontal:
            // The first item has no neighbour to join, so only explicit space shifts it. Later
            // ones stay on the line: item spacing 8 with pending space 10 leaves a gap of 18.
            if (f.count > 0) {
                ImGui::SameLine(0.0f, style.ItemSpacing.x + f.pending_space);
            } else if (f.pending_space > 0) {
                ImGui::SetCursorPosX(ImGui::GetCursorPosX() + f.pending_space);
            }
            return;
        case LayoutKind::RightToLeft: {
            // `edge` is the right end of the free part of the row. With edge 500, an 80 wide item
            // and spacing 8, the item starts at 420 and the next one must end at 412.
            const float x = f.edge - f.pending_space - size.x;
            ImGui::SetCursorScreenPos(ImVec2(x, f.start.y));
            f.edge = x - style.ItemSpacing.x;
            return;
        }
        case LayoutKind::TopDownCentered: {
            const ImVec2 p = ImGui::GetCursorScreenPos();
            // Rounded down to whole pixels: centre 200 and width 75 give 162 rather than 162.5.
            ImGui::SetCursorScreenPos(
                ImVec2(std::floor(f.center - size.x * 0.5f), p.y + f.pending_space));
            return;
        }
        case LayoutKind::BottomUpCentered: {
            // Here `edge` is the bottom of the free part, so the first item ends up lowest. With
            // edge 300, height 20 and spacing 4, it starts at 280 and the next ends at 276.
            const float y = f.edge - f.pending_space - size.y;
            ImGui::SetCursorScreenPos(ImVec2(std::floor(f.center - size.x * 0.5f), y));
            f.edge = y - style.ItemSpacing.y;
            return;
        }
        case LayoutKind::Vertical:
            if (f.pending_space > 0) {
                ImGui::SetCursorPosY(ImGui::GetCursorPosY() + f.pending_space);
            }
            return;
        case LayoutKind::Grid:
            // Rows open only when an item needs one. In a grid of two columns the third item finds
            // `column` at 2 and starts a new row without a call to `end_row`.
            if (!f.row_open || f.column >= f.columns) {
                ImGui::TableNextRow(ImGuiTableRowFlags_None, f.min_row_height);
                f.row_open = true;
                f.column = 0;
            }
            ImGui::TableSetColumnIndex(f.column++);
            if (f.min_column_width > 0) {
                // Tables size fixed columns from the content's extent; widen it without moving
                // anything.
                ImGuiWindow* w = ImGui::GetCurrentWindow();
                w->DC.CursorMaxPos.x =
                    std::max(w->DC.CursorMaxPos.x, w->DC.CursorPos.x + f.min_column_width);
            }
            if (f.pending_space > 0) {
                ImGui::SetCursorPosX(ImGui::GetCursorPosX() + f.pending_space);
            }
            return;
    }
    fatal("Unexpected index");
}

}  // namespace

// Has to be called before the item is drawn, with the size it will have: right-to-left and centred
// layouts compute the position from it. Returns the screen position to draw at. Pending space is
// used up by this one item, and the count rises only afterwards so that a row can recognise its
// first item.
ImVec2 place(ImVec2 size) {
    State& s = state();
    if (s.layouts.empty()) {
        return ImGui::GetCursorScreenPos();
    }
    LayoutFrame& f = s.layouts.back();
    move_to_next_slot(f, size);
    f.extent = std::max(f.extent, size.y);
    f.pending_space = 0.0f;
    ++f.count;
    return ImGui::GetCursorScreenPos();
}

}  // namespace detail

using detail::place;
using detail::state;

Layout Layout::horizontal(std::string_view id) {
    return Layout(Kind::Row, id);
}
Layout Layout::vertical(std::string_view id) {
    return Layout(Kind::Column, id);
}
Layout Layout::right_to_left(std::string_view id) {
    return Layout(Kind::RightToLeft, id);
}
Layout Layout::top_down_centered(std::string_view id) {
    return Layout(Kind::TopDownCentered, id);
}
Layout Layout::centered(std::string_view id) {
    return Layout(Kind::Centered, id);
}
Layout Layout::bottom_up_centered(std::string_view id) {
    return Layout(Kind::BottomUpCentered, id);
}

// The layout first takes a slot in the enclosing layout, using the size measured when it last
// closed, then pushes its own frame. A layout seen for the first time counts as 0 x 0, so
// positions that depend on its size settle one frame later.
Layout::Layout(Kind kind, std::string_view id) {
    detail::State& s = state();
    // The id is hashed together with ImGui's id stack, so equal names in different windows are
    // measured apart. Two layouts with the same name in the same scope would share one measured
    // size.
    const ImGuiID key = ImGui::GetID(id.data(), id.data() + id.size());
    const auto it = s.measured.find(key);
    const ImVec2 previous = it != s.measured.end() ? it->second : ImVec2(0, 0);
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    detail::LayoutFrame f;
    f.id = key;
    // A centred layout places its items as a top-down centred one; only its start differs.
    f.kind = [kind] {
        switch (kind) {
            case Kind::Row:
                return detail::LayoutKind::Horizontal;
            case Kind::Column:
                return detail::LayoutKind::Vertical;
            case Kind::RightToLeft:
                return detail::LayoutKind::RightToLeft;
            case Kind::TopDownCentered:
            case Kind::Centered:
                return detail::LayoutKind::TopDownCentered;
            case Kind::BottomUpCentered:
                return detail::LayoutKind::BottomUpCentered;
        }
        fatal("Unexpected index");
    }();
    // Right-to-left and centred layouts fill the available width; a row is as wide as its items.
    const bool fills =
        f.kind != detail::LayoutKind::Horizontal && f.kind != detail::LayoutKind::Vertical;
    // Must come before the push below, since it has to act on the enclosing layout's frame and not
    // on this one.
    place(fills ? ImVec2(avail.x, previous.y) : previous);
    ImVec2 start = ImGui::GetCursorScreenPos();
    const ImVec2 region = ImGui::GetContentRegionAvail();
    if (kind == Kind::Centered && previous.y < region.y) {
        // Centred along the column too: start half the free height down (height of last frame).
        start.y += std::floor((region.y - previous.y) * 0.5f);
        ImGui::SetCursorScreenPos(start);
    }
    // The group makes everything drawn until the destructor count as a single item, whose size can
    // then be read back.
    ImGui::BeginGroup();
    f.start = start;
    f.center = start.x + region.x * 0.5f;
    // The right end for right-to-left layouts, the bottom for the others; only right-to-left and
    // bottom-up placement read it.
    f.edge = f.kind == detail::LayoutKind::RightToLeft ? start.x + region.x : start.y + region.y;
    s.layouts.push_back(f);
}

// The frame lives on the shared stack and not in this object, so a move only has to stop the
// source from closing it.
Layout::Layout(Layout&& other) noexcept {
    other.active_ = false;
}

// Closes whatever frame is on top of the stack, so layouts must end in the reverse order of their
// creation.
Layout::~Layout() {
    if (!active_) {
        return;
    }
    detail::State& s = state();
    if (s.layouts.empty()) {
        return;
    }
    // A copy, because the frame is still needed after it leaves the stack.
    const detail::LayoutFrame f = s.layouts.back();
    s.layouts.pop_back();
    if (f.kind == detail::LayoutKind::RightToLeft) {
        // Leave the cursor below the row rather than at its last (leftmost) item.
        ImGui::SetCursorScreenPos(f.start);
        // The empty item is as tall as the tallest item placed, which reserves the full row
        // height.
        ImGui::Dummy(ImVec2(0.0f, f.extent));
    }
    if (f.count > 0 && f.pending_space > 0) {
        // Space after the last item still widens a row, or lengthens a column (and so the grid
        // cell holding either, and the height a centred block is centred with).
        if (f.kind == detail::LayoutKind::Horizontal) {
            // Zero spacing makes the filler touch the last item, so the row grows by exactly the
            // pending space.
            ImGui::SameLine(0.0f, 0.0f);
            ImGui::Dummy(ImVec2(f.pending_space, 0.0f));
        } else if (f.kind == detail::LayoutKind::Vertical ||
                   f.kind == detail::LayoutKind::TopDownCentered) {
            ImGui::Dummy(ImVec2(0.0f, f.pending_space));
        }
    }
    ImGui::EndGroup();
    // `EndGroup` has made the group the last item, so this is the size of the whole layout. The
    // constructor reads it in the next frame.
    s.measured[f.id] = ImGui::GetItemRectSize();
}

Grid::Grid(std::string_view id, int columns, const GridOptions& options) {
    const ImGuiStyle& style = ImGui::GetStyle();
    // Takes one slot in the enclosing layout; the table's size is not known yet, so none is given.
    place(ImVec2(0, 0));
    ImGuiTableFlags flags = ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoSavedSettings;
    if (options.striped) {
        flags |= ImGuiTableFlags_RowBg;
    }
    // A negative value on either axis means the theme's spacing for that axis, while 0 really
    // means no gap.
    const ImVec2 spacing(options.spacing.x >= 0 ? options.spacing.x : style.ItemSpacing.x,
                         options.spacing.y >= 0 ? options.spacing.y : style.ItemSpacing.y);
    // Each cell is padded by half the spacing on both sides, so a spacing of 8 puts 4 + 4 between
    // neighbouring contents.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(spacing.x * 0.5f, spacing.y * 0.5f));
    pushed_padding_ = true;
    const std::string table_id(id);
    open_ = ImGui::BeginTable(table_id.c_str(), std::max(columns, 1), flags);
    // ImGui returns false when the table is clipped away, and `EndTable` must not be called then.
    // No scope is pushed in that case, and `end_row` and the destructor check `open_` for the same
    // reason.
    if (!open_) {
        return;
    }
    // The scope comes first; pushed after the grid's frame, it would set that frame aside as well.
    detail::push_layout_scope();
    detail::LayoutFrame f;
    f.kind = detail::LayoutKind::Grid;
    f.columns = std::max(columns, 1);
    f.min_column_width = options.min_column_width;
    f.min_row_height = options.min_row_height;
    state().layouts.push_back(f);
}

// Does nothing unless the grid's own frame is on top, so a layout opened inside a cell must be
// closed before the row is ended.
void Grid::end_row() {
    detail::State& s = state();
    if (!open_ || s.layouts.empty() || s.layouts.back().kind != detail::LayoutKind::Grid) {
        return;
    }
    detail::LayoutFrame& f = s.layouts.back();
    // No item has opened a row since the last one ended, so one is opened here. Two calls in a row
    // thus leave one blank line of at least the minimum row height.
    if (!f.row_open) {
        ImGui::TableNextRow(ImGuiTableRowFlags_None,
                            f.min_row_height);  // an empty row still takes its line
    }
    // Only marks the row as finished; the next item placed opens the new one.
    f.row_open = false;
    f.column = 0;
}

Grid::~Grid() {
    if (open_) {
        detail::pop_layout_scope();
        ImGui::EndTable();
    }
    // The padding was pushed even if the table did not open, so it is popped separately from
    // `open_`.
    if (pushed_padding_) {
        ImGui::PopStyleVar();
    }
}

ScrollArea::ScrollArea(std::string_view id, const ScrollOptions& options) {
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    // The limit is also held to the height that is left: 200 stays 200 with 500 available, but
    // becomes 120 with 120 available. A height of 0 tells `BeginChild` to take all that remains.
    const float height = options.max_height > 0 ? std::min(options.max_height, avail.y) : 0.0f;
    const ImVec2 size(avail.x, height > 0 ? height : avail.y);
    start_ = place(size);
    const std::string child_id(id);
    ImGui::BeginChild(
        child_id.c_str(), ImVec2(0.0f, height), false,
        options.horizontal ? ImGuiWindowFlags_HorizontalScrollbar : ImGuiWindowFlags_None);
    detail::push_layout_scope();
}

ScrollArea::~ScrollArea() {
    detail::pop_layout_scope();
    // ImGui wants `EndChild` whatever `BeginChild` returned, which is why that result is not kept.
    ImGui::EndChild();
}

// ---- panels
// --------------------------------------------------------------------------------------

namespace {
// Gives 0 for a panel not measured yet, which leaves `Panel::top` at its minimum height in the
// first frame.
float measured_height(ImGuiID id) {
    const auto& m = state().measured;
    const auto it = m.find(id);
    return it != m.end() ? it->second.y : 0.0f;
}
constexpr ImGuiWindowFlags kPanelFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                         ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                         ImGuiWindowFlags_NoSavedSettings |
                                         ImGuiWindowFlags_NoBringToFrontOnFocus;
}  // namespace

// Panels cut their strip from the shared remaining rectangle, so the order of creation decides the
// arrangement. A left panel of 200 in a rectangle 1000 wide leaves x from 200 to 1000 for those
// after it. The width is limited to what is left, and the corners are taken before the rectangle
// shrinks.
Panel Panel::left(std::string_view id, float width) {
    ImRect& r = state().remaining;
    const float w = std::min(width, std::max(r.GetWidth(), 0.0f));
    const ImVec2 min = r.Min, max(r.Min.x + w, r.Max.y);
    r.Min.x += w;
    return Panel(id, min, max, false, true, false);
}

Panel Panel::right(std::string_view id, float width) {
    ImRect& r = state().remaining;
    const float w = std::min(width, std::max(r.GetWidth(), 0.0f));
    const ImVec2 min(r.Max.x - w, r.Min.y), max = r.Max;
    r.Max.x -= w;
    return Panel(id, min, max, false, true, false);
}

// The height follows the contents as last measured: a minimum of 30 and a measured 48 give 48.
// Such a panel does not scroll, since it grows instead, up to the height that is left.
Panel Panel::top(std::string_view id, float min_height) {
    ImRect& r = state().remaining;
    // Must be the same hash as the constructor stores in `key_`, or the measured height would not
    // be found.
    const ImGuiID key = ImHashStr(id.data(), id.size());
    const float h =
        std::min(std::max(min_height, measured_height(key)), std::max(r.GetHeight(), 0.0f));
    const ImVec2 min = r.Min, max(r.Max.x, r.Min.y + h);
    r.Min.y += h;
    return Panel(id, min, max, true, false, false);
}

Panel Panel::bottom(std::string_view id, float height) {
    ImRect& r = state().remaining;
    const float h = std::min(height, std::max(r.GetHeight(), 0.0f));
    const ImVec2 min(r.Min.x, r.Max.y - h), max = r.Max;
    r.Max.y -= h;
    return Panel(id, min, max, false, true, false);
}

// Takes all that remains without reducing it, so side panels should come first. One created later
// covers part of this panel, which the constructor handles by reordering the windows.
Panel Panel::central(std::string_view id) {
    const ImRect r = state().remaining;
    return Panel(id, r.Min, r.Max, false, true, true);
}

Panel Panel::central_without_scrolling(std::string_view id) {
    const ImRect r = state().remaining;
    return Panel(id, r.Min, r.Max, false, false, true);
}

Panel::Panel(std::string_view id, ImVec2 min, ImVec2 max, bool measure_height, bool scrollable,
             bool is_central)
    : min_(min), max_(max) {
    const std::string name(id);
    ImGui::SetNextWindowPos(min);
    // Kept at 1 pixel or more, because ImGui reads a size of 0 as a request to fit the window to
    // its contents.
    ImGui::SetNextWindowSize(ImVec2(std::max(max.x - min.x, 1.0f), std::max(max.y - min.y, 1.0f)));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, visuals().panel_fill.to_vec4());
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGuiWindowFlags flags = kPanelFlags;
    if (!scrollable) {
        flags |= ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
    }
    ImGui::Begin(name.c_str(), nullptr, flags);
    // The overrides are needed only while `Begin` sets up the window; popping them here keeps them
    // away from windows opened inside the panel.
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor();
    detail::State& s = state();
    ImGuiWindow* self = ImGui::GetCurrentWindow();
    if (is_central) {
        // Remembered so that panels created afterwards can tell whether they lie underneath it.
        s.central_panel = self->ID;
    } else if (ImGuiWindow* central = ImGui::FindWindowByID(s.central_panel);
               central != nullptr && central != self &&
               ImGui::FindWindowDisplayIndex(central) > ImGui::FindWindowDisplayIndex(self)) {
        // A panel added after the central one lies over it. Panels never come to the front on
        // focus, so the window created last would otherwise stay underneath for good.
        ImGui::BringWindowToDisplayBehind(central, self);
    }
    detail::push_layout_scope();
    measure_ = measure_height;
    key_ = ImHashStr(id.data(), id.size());
}

// The measuring flag and key travel along because the destructor needs them; clearing the source's
// flag leaves a single call to `End`.
Panel::Panel(Panel&& other) noexcept
    : active_(other.active_),
      min_(other.min_),
      max_(other.max_),
      measure_(other.measure_),
      key_(other.key_) {
    other.active_ = false;
}

Panel::~Panel() {
    if (!active_) {
        return;
    }
    detail::pop_layout_scope();
    if (measure_) {
        ImGuiWindow* w = ImGui::GetCurrentWindow();
        // Padding is added on both sides because the window's height includes it: contents of 24
        // with padding 8 give 40. ImGui works out `ContentSize` in `Begin` from the previous
        // frame's contents, so growth reaches `Panel::top` two frames after it is first drawn.
        state().measured[key_] = ImVec2(0, w->ContentSize.y + w->WindowPadding.y * 2);
    }
    ImGui::End();
}

// ---- floating windows
// ----------------------------------------------------------------------------

Window::Window(std::string_view id, const WindowOptions& options) {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    const ImVec2 centre(vp->WorkPos.x + vp->WorkSize.x * 0.5f + options.offset.x,
                        vp->WorkPos.y + vp->WorkSize.y * 0.5f + options.offset.y);
    // The pivot of one half puts the window's middle on this point, and it is set again each
    // frame. A work area of 1000 x 600 at the origin with offset (0, -50) centres it on (500,
    // 250).
    ImGui::SetNextWindowPos(centre, ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                             ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                             ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar;
    // Both sides must be positive for a fixed size; otherwise the window follows its contents.
    if (options.default_size.x > 0 && options.default_size.y > 0) {
        ImGui::SetNextWindowSize(options.default_size, ImGuiCond_Always);
    } else {
        flags |= ImGuiWindowFlags_AlwaysAutoResize;
    }
    if (options.max_height > 0) {
        ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(FLT_MAX, options.max_height));
    }
    // These apply to the `Begin` below and are popped right after it, so nested windows do not
    // inherit them.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, options.inner_margin);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, options.rounding);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg,
                          ImVec4(0, 0, 0, 0));  // we paint shadow, fill and stroke ourselves
    const std::string name(id);
    ImGui::Begin(name.c_str(), nullptr, flags);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);

    ImGuiWindow* w = ImGui::GetCurrentWindow();
    const ImRect rect = w->Rect();
    ImDrawList* dl = w->DrawList;
    // The shadow reaches beyond the window, whose own clip rectangle would cut it off. Painting
    // here, before any contents are added, keeps the background beneath them.
    dl->PushClipRectFullScreen();
    if (options.shadow) {
        // Layers of growing, fading rounded rectangles approximate a blurred shadow.
        const Shadow& sh = *options.shadow;
        constexpr int kLayers = 12;
        for (int i = 0; i < kLayers; ++i) {
            // Runs from near 0 to near 1 through the layers. With blur 12 and no spread, `grow`
            // goes from -5.5 to 5.5. With a shadow alpha of 120 the layers fade from 19 to 0;
            // before rounding down, the twelve alphas add up to the shadow's own.
            const float t = (i + 0.5f) / kLayers;
            const float grow = sh.spread * 0.5f + sh.blur * (t - 0.5f);
            Color c = sh.color;
            c.a = static_cast<std::uint8_t>(
                std::clamp(sh.color.a * (1.0f - t) * 2.0f / kLayers, 0.0f, 255.0f));
            dl->AddRectFilled(
                ImVec2(rect.Min.x + sh.offset.x - grow, rect.Min.y + sh.offset.y - grow),
                ImVec2(rect.Max.x + sh.offset.x + grow, rect.Max.y + sh.offset.y + grow),
                c.to_u32(), options.rounding + grow);
        }
    }
    const Color fill = options.fill ? *options.fill : visuals().window_fill;
    dl->AddRectFilled(rect.Min, rect.Max, fill.to_u32(), options.rounding);
    if (options.stroke_width > 0) {
        dl->AddRect(rect.Min, rect.Max, options.stroke.to_u32(), options.rounding, 0,
                    options.stroke_width);
    }
    dl->PopClipRect();
    // Pushed last, so that the contents start with an empty layout stack whatever layout the
    // window was created in.
    detail::push_layout_scope();
}

Window::~Window() {
    detail::pop_layout_scope();
    ImGui::End();
}

}  // namespace tarmel::ui
