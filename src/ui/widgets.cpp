/*
 * Wraps ImGui's widgets so that they take part in this layer's layout and item log. A typical
 * widget maps its label's glyphs, measures itself, asks place() for a position, submits the ImGui
 * item and passes the rectangle to record(). Its hover result is then read from state().last, so
 * record() has to come first. The hover helpers work on that same last item and must therefore be
 * called directly after the widget they describe. Combo and the scope classes pair ImGui's begin
 * and end calls through their lifetimes and have to be nested strictly.
 */
#include "ui/widgets.h"

#include "platform/fatal.h"
#include "ui/detail.h"
#include "ui/theme.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tarmel::ui {

using detail::add;
using detail::place;
using detail::record;
using detail::state;

namespace {

// The flags do not combine: code wins over bold and bold over italic, so a bold italic style
// yields the bold face.
ImFont* style_font(const LabelStyle& style) {
    const FontStyle face = style.code     ? FontStyle::Mono
                           : style.bold   ? FontStyle::Bold
                           : style.italic ? FontStyle::Italic
                                          : FontStyle::Regular;
    return detail::imgui_font({style.size, face});
}

// An explicit colour wins, then strong, then weak; a style with none of them gets the normal text
// colour.
Color style_color(const LabelStyle& style) {
    const Visuals& v = visuals();
    if (style.color) {
        return *style.color;
    }
    if (style.strong) {
        return v.strong_text;
    }
    if (style.weak) {
        return v.weak_text;
    }
    return v.text;
}

// The rectangle a text item covered on screen, which the callers hand to record() and use for hit
// tests.
struct DrawnText {
    ImVec2 min, max;
};

// Draws a text item (no log record): the shared body of labels, links and hover rows.
DrawnText draw_text(std::string_view text, const LabelStyle& style, ImGuiID id,
                    std::optional<Color> color_override) {
    const std::string shown = map_glyphs(text);
    ImFont* f = style_font(style);
    ImGui::PushFont(f);
    const Color color = color_override ? *color_override : style_color(style);
    DrawnText out;
    if (style.wrap) {
        // The wrapped height is not known before the text is laid out, so one line is announced
        // here and the real rectangle is read back from the item afterwards.
        place(ImVec2(ImGui::GetContentRegionAvail().x, ImGui::GetTextLineHeight()));
        ImGui::PushStyleColor(ImGuiCol_Text, color.to_vec4());
        // 0 wraps at the right end of the window's content region.
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(shown.data(), shown.data() + shown.size());
        ImGui::PopTextWrapPos();
        ImGui::PopStyleColor();
        out = {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
        ImGui::PopFont();
        return out;
    }
    const ImVec2 text_size = ImGui::CalcTextSize(shown.data(), shown.data() + shown.size());
    // Code text gets 2 pixels on either side for its background: text 50 wide makes an item 54
    // wide, with the glyphs starting 2 in.
    const ImVec2 pad = style.code ? ImVec2(2.0f, 0.0f) : ImVec2(0.0f, 0.0f);
    const ImVec2 size(text_size.x + pad.x * 2, std::max(text_size.y, ImGui::GetTextLineHeight()));
    const ImVec2 pos = place(size);
    const ImRect bb(pos, add(pos, size));
    ImGui::ItemSize(size);
    // Labels pass an id of 0 and stay passive; a link passes its own id, which its button
    // behaviour uses later on the same rectangle.
    ImGui::ItemAdd(bb, id);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImU32 col = color.to_u32();
    if (!detail::current_enabled()) {
        // GetColorU32 multiplies in the style's alpha, which BeginDisabled lowers; to_u32 on its
        // own would draw at full strength.
        col = ImGui::GetColorU32(color.to_vec4());  // fades with the disabled alpha
    }
    if (style.code) {
        dl->AddRectFilled(bb.Min, bb.Max, ImGui::GetColorU32(visuals().code_bg.to_vec4()), 2.0f);
    }
    dl->AddText(add(pos, pad), col, shown.data(), shown.data() + shown.size());
    if (style.strike) {
        // Rounded to a whole pixel, so the position of a thin line does not depend on fractions in
        // the layout.
        const float y = std::round((bb.Min.y + bb.Max.y) * 0.5f);
        dl->AddLine(ImVec2(bb.Min.x, y), ImVec2(bb.Max.x, y), col, 1.0f);
    }
    out = {bb.Min, bb.Max};
    ImGui::PopFont();
    return out;
}

// Draws the tooltip for one hover text, with an optional key in a code-like box after it. Either
// string may be empty; a key alone starts at the left without the SameLine.
void show_hover(const std::string& text, const std::string& key) {
    // Tooltips of disabled items must not be faded with them.
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, 1.0f);
    ImGui::BeginTooltip();
    if (!text.empty()) {
        const std::string shown = map_glyphs(text);
        ImGui::TextUnformatted(shown.data(), shown.data() + shown.size());
    }
    if (!key.empty()) {
        // Two labels in a row: the toolkit's item spacing keeps "Hide" clear of its key.
        if (!text.empty()) {
            ImGui::SameLine();
        }
        ImGui::PushFont(detail::imgui_font({.style = FontStyle::Mono}));
        const ImVec2 size = ImGui::CalcTextSize(key.data(), key.data() + key.size());
        const ImVec2 pos = ImGui::GetCursorScreenPos();
        // The background is added before the text because a draw list paints in order. It is 4
        // wider than the key and the text starts 2 in, which leaves 2 pixels on both sides.
        ImGui::GetWindowDrawList()->AddRectFilled(pos, ImVec2(pos.x + size.x + 4, pos.y + size.y),
                                                  visuals().code_bg.to_u32(), 2.0f);
        ImGui::SetCursorScreenPos(ImVec2(pos.x + 2, pos.y));
        ImGui::TextUnformatted(key.data(), key.data() + key.size());
        ImGui::PopFont();
    }
    ImGui::EndTooltip();
    ImGui::PopStyleVar();
}

// Adds a hover text to the last recorded item and shows it at once if that item is hovered.
// Nothing is kept for later frames, so callers repeat the call each frame.
void attach_hover(std::string_view text, std::string_view key, HoverWhen when) {
    detail::State& s = state();
    ItemRecord& last = s.last;
    // WhileEnabled matches an enabled item; a value other than that and Always matches a disabled
    // one.
    const bool matches =
        when == HoverWhen::Always || (when == HoverWhen::WhileEnabled) == last.enabled;
    if (!matches) {
        return;
    }
    std::string combined = std::string(text) + std::string(key);
    // Repeated calls collect their texts line by line: "A" followed by "B" gives "A\nB". In the
    // tooltip each call adds its own part, since BeginTooltip appends to a tooltip already begun
    // in the frame.
    last.hover_text = last.hover_text.empty() ? combined : last.hover_text + "\n" + combined;
    if (last.hovered) {
        show_hover(std::string(text), std::string(key));
        last.hover_shown = true;
    }
    // The log's last entry need not be the last item: an animated progress_bar logs its spinner
    // after the bar and then makes the bar the last item again. Comparing id and label keeps the
    // text off the wrong entry.
    if (s.log_enabled && !s.items.empty() && s.items.back().id == last.id &&
        s.items.back().label == last.label) {
        s.items.back().hover_text = last.hover_text;
        s.items.back().hover_shown = last.hover_shown;
    }
}

}  // namespace

ImVec2 drawing_area() {
    // The work size leaves out the space taken by main menu bars.
    return ImGui::GetMainViewport()->WorkSize;
}

ImVec2 available_size() {
    return ImGui::GetContentRegionAvail();
}

float frame_height() {
    return ImGui::GetFrameHeight();
}

// ---- hover -------------------------------------------------------------------------------------

void hover_text(std::string_view text, HoverWhen when) {
    attach_hover(text, {}, when);
}
void hover_key(std::string_view text, std::string_view key) {
    attach_hover(text, key, HoverWhen::WhileEnabled);
}
void shortcut_hint(std::string_view key) {
    hover_key(kShortcutPrefix, key);
}

bool pointer_moving() {
    // The movement since the previous frame, so a pointer that rests reports false even while a
    // button is held.
    const ImVec2 delta = ImGui::GetIO().MouseDelta;
    return delta.x != 0.0f || delta.y != 0.0f;
}

bool enabled_here() {
    return detail::current_enabled();
}

void set_cursor(Cursor cursor) {
    // The request is kept besides ImGui's own cursor because several values below map to the same
    // arrow; requested_cursor() can still tell them apart.
    state().cursor = static_cast<int>(cursor);
    switch (cursor) {
        case Cursor::Hand:
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
            return;
        case Cursor::Text:
            ImGui::SetMouseCursor(ImGuiMouseCursor_TextInput);
            return;
        case Cursor::NotAllowed:
            ImGui::SetMouseCursor(ImGuiMouseCursor_NotAllowed);
            return;
        // ImGui has no help, busy or progress shape; the window host puts ours over the arrow.
        case Cursor::Default:
        case Cursor::Help:
        case Cursor::Busy:
        case Cursor::Progress:
            ImGui::SetMouseCursor(ImGuiMouseCursor_Arrow);
            return;
    }
    // The switch covers each enumerator and returns, so this is reached only by a value cast from
    // outside the enum.
    fatal("Unexpected index");
}
Cursor requested_cursor() {
    return static_cast<Cursor>(state().cursor);
}

// ---- buttons and choices
// -------------------------------------------------------------------------

Response button(std::string_view label, const ButtonOptions& options) {
    const std::string shown = map_glyphs(label);
    ImGui::PushFont(detail::imgui_font(options.font));
    const ImGuiStyle& style = ImGui::GetStyle();
    // The last argument leaves out anything after "##", as the button does when it draws:
    // "Save##2" is measured as "Save".
    const ImVec2 text = ImGui::CalcTextSize(shown.c_str(), nullptr, true);
    const ImVec2 size(std::max(text.x + style.FramePadding.x * 2, options.min_size.x),
                      std::max(text.y + style.FramePadding.y * 2, options.min_size.y));
    const ImVec2 pos = place(size);
    const bool enabled = detail::current_enabled();
    int colors = 0;
    if (options.fill) {
        const ImVec4 c = options.fill->to_vec4();
        ImGui::PushStyleColor(ImGuiCol_Button, c);
        // The hover colour is 20% brighter and capped at 1: a channel of 0.5 becomes 0.6, and 0.9
        // stops at 1 instead of 1.08.
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered,
                              ImVec4(std::min(c.x * 1.2f, 1.f), std::min(c.y * 1.2f, 1.f),
                                     std::min(c.z * 1.2f, 1.f), c.w));
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, c);
        colors = 3;
    } else if (!options.frame) {
        // Only the resting state is made transparent; the hover and pressed colours still show
        // that this is a button.
        ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0, 0, 0, 0));
        colors = 1;
    }
    Response r;
    r.clicked = ImGui::Button(shown.c_str(), size);
    // Asks about the item submitted last, so it must directly follow the button.
    r.right_clicked = ImGui::IsItemClicked(ImGuiMouseButton_Right);
    // The count is 0, 1 or 3, matching the pushes of the branch taken above.
    ImGui::PopStyleColor(colors);
    ImGui::PopFont();
    record("button", label, pos, add(pos, size), enabled);
    r.hovered = state().last.hovered;
    return r;
}

// Passes the text's own size to ImGui, because a selectable without a size stretches over the
// available width. The caller owns the selection: `selected` is only displayed, and a click is
// reported without changing it.
Response selectable(std::string_view label, bool selected, const TextOptions& options) {
    const std::string shown = map_glyphs(label);
    ImGui::PushFont(detail::imgui_font(options.font));
    const ImVec2 text = ImGui::CalcTextSize(shown.c_str(), nullptr, true);
    const ImVec2 pos = place(text);
    const bool enabled = detail::current_enabled();
    if (selected) {
        ImGui::PushStyleColor(ImGuiCol_Text, visuals().selection_stroke.to_vec4());
    }
    Response r;
    r.clicked = ImGui::Selectable(shown.c_str(), selected, ImGuiSelectableFlags_None, text);
    r.right_clicked = ImGui::IsItemClicked(ImGuiMouseButton_Right);
    // Tests the parameter, not the click, so the pop matches the push even in the frame in which
    // the item is clicked.
    if (selected) {
        ImGui::PopStyleColor();
    }
    ImGui::PopFont();
    record("selectable", label, pos, add(pos, text), enabled, selected);
    r.hovered = state().last.hovered;
    return r;
}

// A checkbox or radio button: a square box of the frame height, then its label after the inner
// spacing.
static ImVec2 box_with_label_size(const std::string& shown) {
    const ImVec2 text = ImGui::CalcTextSize(shown.c_str(), nullptr, true);
    const float box = ImGui::GetFrameHeight();
    // With a frame height of 20, an inner spacing of 4 and text 50 wide this is 74 by 20; without
    // visible text it is the bare 20 by 20 box.
    return {box + (text.x > 0 ? ImGui::GetStyle().ItemInnerSpacing.x + text.x : 0), box};
}

Response checkbox(std::string_view label, bool& value) {
    const std::string shown = map_glyphs(label);
    const ImVec2 size = box_with_label_size(shown);
    const ImVec2 pos = place(size);
    const bool enabled = detail::current_enabled();
    Response r;
    // ImGui flips `value` itself, so the record below already holds the new state.
    r.changed = ImGui::Checkbox(shown.c_str(), &value);
    r.clicked = r.changed;
    record("checkbox", label, pos, add(pos, size), enabled, value);
    r.hovered = state().last.hovered;
    return r;
}

// Shows `active` without storing a choice: on a click the caller sets its own variable and passes
// the result in the next frame.
Response radio(std::string_view label, bool active) {
    const std::string shown = map_glyphs(label);
    const ImVec2 size = box_with_label_size(shown);
    const ImVec2 pos = place(size);
    const bool enabled = detail::current_enabled();
    Response r;
    r.clicked = ImGui::RadioButton(shown.c_str(), active);
    r.right_clicked = ImGui::IsItemClicked(ImGuiMouseButton_Right);
    record("radio", label, pos, add(pos, size), enabled, active);
    r.hovered = state().last.hovered;
    return r;
}

// Begins the drop-down; its entries are submitted while the object lives. `face` is the text shown
// in the closed box, while `id` alone identifies the widget, so the face may change freely.
Combo::Combo(std::string_view id, std::string_view face, const ComboOptions& options) {
    const std::string shown = map_glyphs(face);
    const float width = options.width > 0 ? options.width : 120.0f;
    const ImVec2 size(width, ImGui::GetFrameHeight());
    const ImVec2 pos = place(size);
    const bool enabled = detail::current_enabled();
    // Measured before BeginCombo, since an open combo makes its popup the current window and
    // questions about the current window would then concern the popup.
    const bool hovered = detail::rect_hovered(pos, add(pos, size));
    right_clicked_ = enabled && hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right);
    // The "##" prefix keeps ImGui from drawing the id as a label beside the box.
    const std::string label = "##" + std::string(id);
    ImGui::SetNextItemWidth(width);
    // Taken before BeginCombo for the same reason: inside the popup the same string would hash to
    // another id.
    const ImGuiID item_id = ImGui::GetID(label.c_str());
    open_ = ImGui::BeginCombo(label.c_str(), shown.c_str());
    record("combo", id, pos, add(pos, size), enabled, open_, hovered, face);
    // Both the last item and its log entry get the box's id. attach_hover() compares the two, so
    // changing just one would keep hover texts out of the log.
    state().last.id = item_id;
    if (state().log_enabled && !state().items.empty()) {
        state().items.back().id = item_id;
    }
    if (open_) {
        // The entries lie in the popup, so they get a layout scope of their own, closed by the
        // destructor.
        detail::push_layout_scope();
    }
}

Combo::~Combo() {
    // EndCombo may be called only when BeginCombo returned true; a closed combo has nothing to
    // undo.
    if (open_) {
        detail::pop_layout_scope();
        ImGui::EndCombo();
    }
}

Response combo_entry(std::string_view label, bool selected, bool enabled) {
    const std::string shown = map_glyphs(label);
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    // A selectable without a size fills the available width, so the recorded rectangle is that
    // wide and one text line high.
    const ImVec2 size(ImGui::GetContentRegionAvail().x, ImGui::GetTextLineHeight());
    if (!enabled) {
        ImGui::BeginDisabled();
    }
    // Read inside the disabled block, so that an entry counts as enabled only if both its own flag
    // and its surroundings allow it.
    const bool really_enabled = detail::current_enabled();
    Response r;
    r.clicked = ImGui::Selectable(shown.c_str(), selected);
    if (!enabled) {
        ImGui::EndDisabled();
    }
    record("combo_entry", label, pos, add(pos, size), really_enabled, selected);
    r.hovered = state().last.hovered;
    return r;
}

bool collapsing(std::string_view label, std::optional<bool> force_open, bool default_open) {
    return collapsing_section(label, force_open, default_open).open;
}

// Draws a section header and reports whether its body is to be drawn and whether the header was
// clicked. With `force_open` the caller decides the state and can use the click to change its
// decision.
SectionResponse collapsing_section(std::string_view label, std::optional<bool> force_open,
                                   bool default_open) {
    const std::string shown = map_glyphs(label);
    const ImVec2 size(ImGui::GetContentRegionAvail().x, ImGui::GetFrameHeight());
    const ImVec2 pos = place(size);
    const bool enabled = detail::current_enabled();
    if (force_open) {
        // Applied each frame, so the forced value replaces whatever ImGui has stored for the
        // header.
        ImGui::SetNextItemOpen(*force_open, ImGuiCond_Always);
    }
    // The default counts only until ImGui has a stored state for this header.
    bool open =
        ImGui::CollapsingHeader(shown.c_str(), default_open ? ImGuiTreeNodeFlags_DefaultOpen : 0);
    const bool clicked = ImGui::IsItemToggledOpen();
    // Forced open and clicked, the header comes back closed: open is false, clicked is true. The
    // stored state is set back to 1 and the caller gets {true, true}.
    if (force_open && open != *force_open) {
        // A click in this frame toggled it; the forced state wins without a frame of flicker.
        ImGui::GetStateStorage()->SetInt(GImGui->LastItemData.ID, *force_open ? 1 : 0);
        open = *force_open;
    }
    record("collapsing", label, pos, add(pos, size), enabled, open);
    return {open, clicked};
}

// ---- text
// ----------------------------------------------------------------------------------------

Response label(std::string_view text, const LabelStyle& style) {
    const bool enabled = detail::current_enabled();
    const DrawnText d = draw_text(text, style, 0, std::nullopt);
    record("label", text, d.min, d.max, enabled);
    Response r;
    r.hovered = state().last.hovered;
    // A label has no id and never becomes ImGui's active item, so its click is the press of the
    // button, not the release.
    r.clicked = enabled && r.hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left);
    return r;
}

Response link(std::string_view text, const LabelStyle& style) {
    const bool enabled = detail::current_enabled();
    // The id comes from the text, so two links with the same text in one window need different
    // IdScopes around them.
    const ImGuiID id = ImGui::GetID(text.data(), text.data() + text.size());
    // The link colour is passed as an override and so beats a colour set in `style`.
    const DrawnText d = draw_text(text, style, id, visuals().link);
    bool hovered = false, held = false;
    // When disabled, the button behaviour is not run and `hovered` stays false, which also
    // suppresses the underline and the hand cursor below.
    const bool pressed =
        enabled && ImGui::ButtonBehavior(ImRect(d.min, d.max), id, &hovered, &held);
    if (hovered) {
        const ImU32 col = visuals().link.to_u32();
        ImGui::GetWindowDrawList()->AddLine(ImVec2(d.min.x, d.max.y - 1),
                                            ImVec2(d.max.x, d.max.y - 1), col, 1.0f);
        set_cursor(Cursor::Hand);
    }
    record("link", text, d.min, d.max, enabled);
    Response r;
    r.clicked = pressed;
    r.hovered = state().last.hovered;
    return r;
}

// ---- indicators
// ----------------------------------------------------------------------------------

namespace {
// A quarter of the radius but at least 1.5: radius 8 gives 2, while radius 4 would give 1 and is
// raised to 1.5.
float spinner_stroke(float radius) {
    return std::max(radius * 0.25f, 1.5f);
}
void draw_spinner_at(ImDrawList* dl, ImVec2 center, float radius, ImU32 color) {
    // The angle follows ImGui's clock at 5 radians a second, about 1.3 seconds a turn, so the
    // speed does not depend on the frame rate and no state is kept.
    const float start = static_cast<float>(ImGui::GetTime() * 5.0);
    // Three quarters of a circle; the open gap is what makes the turning visible.
    dl->PathArcTo(center, radius, start, start + std::numbers::pi_v<float> * 1.5f, 24);
    dl->PathStroke(color, 0, spinner_stroke(radius));
}
}  // namespace

void spinner(float size) {
    const float side = size > 0 ? size : ImGui::GetTextLineHeight();
    const ImVec2 pos = place(ImVec2(side, side));
    const ImRect bb(pos, add(pos, ImVec2(side, side)));
    ImGui::ItemSize(bb.GetSize());
    ImGui::ItemAdd(bb, 0);
    // The radius is 1.5 short of half the side so that the stroke stays in the box: side 16 gives
    // radius 6.5 and stroke 1.625, reaching about 7.3 of the 8 available.
    draw_spinner_at(ImGui::GetWindowDrawList(), bb.GetCenter(), side * 0.5f - 1.5f,
                    ImGui::GetColorU32(ImGuiCol_Text));
    record("spinner", "", bb.Min, bb.Max, detail::current_enabled());
}

void progress_bar(float fraction, std::string_view text, bool animate, float width) {
    // Written as a negation because comparisons with NaN are false: `fraction < 0` would let NaN
    // through.
    if (!(fraction >= 0.0f)) {
        fraction = 0.0f;  // NaN, negative
    }
    fraction = std::min(fraction, 1.0f);
    const float w = width > 0 ? width : ImGui::GetContentRegionAvail().x;
    // At least 10 wide, even where the available width is zero or negative.
    const ImVec2 size(std::max(w, 10.0f), ImGui::GetFrameHeight());
    const ImVec2 pos = place(size);
    const ImRect bb(pos, add(pos, size));
    const ImGuiStyle& style = ImGui::GetStyle();
    // The text is ours to place: ImGui would push it against the bar's right end as the bar
    // fills, under the spinner, which takes that end while the bar is animated.
    ImGui::ProgressBar(fraction, size, "");
    const float radius = size.y * 0.3f;
    const ImVec2 spinner_center(bb.Max.x - size.y * 0.5f, bb.GetCenter().y);
    // The outer edge of the stroke, half of which lies beyond the radius. For a bar 20 high the
    // radius is 6 and the stroke 1.5, so the spinner begins 16.75 before the bar's right end.
    const float spinner_left = spinner_center.x - radius - spinner_stroke(radius) * 0.5f;
    const float text_end = (animate ? spinner_left : bb.Max.x) - style.ItemInnerSpacing.x;
    const std::string shown = map_glyphs(text);
    const ImVec2 text_size = ImGui::CalcTextSize(shown.c_str());
    // Just after the filled part, as far as the room allows.
    const float fill_end = bb.Min.x + (bb.Max.x - bb.Min.x) * fraction;
    // For a bar from 0 to 200 without a spinner, text 60 wide and spacings of 8 and 4: at 0.5 the
    // text starts at 108, at 0.9 it is held at 136 instead of 188. Text too long for the bar
    // starts at its left edge.
    const float text_x =
        std::max(std::min(fill_end + style.ItemSpacing.x, text_end - text_size.x), bb.Min.x);
    const ImVec2 text_min(text_x, bb.GetCenter().y - text_size.y * 0.5f);
    // Clipped to the bar, so overlong text is cut off at its right end; the alignment centres it
    // vertically.
    ImGui::RenderTextClipped(ImVec2(text_x, bb.Min.y), bb.Max, shown.c_str(), nullptr, &text_size,
                             ImVec2(0.0f, 0.5f), &bb);
    if (animate) {
        draw_spinner_at(ImGui::GetWindowDrawList(), spinner_center, radius,
                        ImGui::GetColorU32(ImGuiCol_Text));
    }
    const bool enabled = detail::current_enabled();
    record("progress", text, bb.Min, bb.Max, enabled, std::nullopt, std::nullopt, text);
    // Its text and spinner are parts of the bar: hover texts still attach to the bar.
    const ItemRecord bar = state().last;
    record("label", text, text_min, add(text_min, text_size), enabled);
    if (animate) {
        // The recorded square includes the outer half of the stroke, like spinner_left above.
        const float reach = radius + spinner_stroke(radius) * 0.5f;
        record("spinner", "", ImVec2(spinner_center.x - reach, spinner_center.y - reach),
               ImVec2(spinner_center.x + reach, spinner_center.y + reach), enabled);
    }
    state().last = bar;
}

// ---- spacing
// -------------------------------------------------------------------------------------

void separator(float spacing) {
    // Half of the spacing goes on each side. With spacing 12 and item spacing 4, 6 is added above
    // and 2 below, where the gap ImGui adds after the line makes up the other 4.
    space(spacing * 0.5f);
    // Called for its effect on the layout; the separator finds its own position from the cursor.
    const ImVec2 pos = place(ImVec2(ImGui::GetContentRegionAvail().x, 1.0f));
    (void)pos;
    ImGui::Separator();
    // Negative when half the spacing is less than the item spacing; space() then adds nothing.
    space(spacing * 0.5f - ImGui::GetStyle().ItemSpacing.y);
}

void space(float amount) {
    // Also true for NaN, so neither that nor a negative amount can reach the layout.
    if (!(amount > 0)) {
        return;
    }
    detail::State& s = state();
    if (!s.layouts.empty()) {
        // Inside a layout the amount is only added up here and the cursor stays put, so
        // consecutive calls accumulate.
        s.layouts.back().pending_space += amount;
        return;
    }
    // Like the gap between two items, plus `amount`.
    ImGui::Dummy(ImVec2(0.0f, amount));
    // Dummy moves the cursor by its height plus the item spacing; taking the spacing back leaves
    // exactly `amount`. For 10 with a spacing of 4 that is 14 minus 4.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y);
}

// ---- scopes
// --------------------------------------------------------------------------------------

DisabledScope::DisabledScope(bool disabled) : active_(disabled) {
    // With false nothing is pushed, so such a scope cannot re-enable widgets inside an outer
    // disabled one. The stored flag keeps the destructor's EndDisabled matched.
    if (active_) {
        ImGui::BeginDisabled(true);
    }
}
DisabledScope::~DisabledScope() {
    if (active_) {
        ImGui::EndDisabled();
    }
}

IdScope::IdScope(std::string_view id) {
    // Passed as a range because a string_view need not end in a null character.
    ImGui::PushID(id.data(), id.data() + id.size());
}
IdScope::IdScope(int id) {
    ImGui::PushID(id);
}
IdScope::~IdScope() {
    // Each constructor pushes exactly one ID. The stack belongs to the window, so the scope must
    // end in the window it began in.
    ImGui::PopID();
}

}  // namespace tarmel::ui
