#include "ui/plot.h"

#include "ui/detail.h"
#include "ui/fonts.h"
#include "ui/plot_lines.h"
#include "ui/theme.h"

#include <imgui_internal.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace tarmel::ui {

namespace {

using plot_detail::Extent;
using plot_detail::finite;
using plot_detail::PointReader;
using plot_detail::TracedLine;
using plot_detail::Transform;

constexpr PlotBounds kDefaultBounds{0, 1, 0, 1};

// An item's colour as drawn in this frame: faded with the rest of a disabled plot.
ImU32 item_color(Color c) {
    return ImGui::GetColorU32(c.to_vec4());
}

PlotBounds zoomed(const PlotBounds& b, double fx, double fy, PlotPoint c) {
    PlotBounds out = b;
    if (fx > 0 && finite(fx)) {
        out.x_min = c.x - (c.x - b.x_min) / fx;
        out.x_max = c.x + (b.x_max - c.x) / fx;
    }
    if (fy > 0 && finite(fy)) {
        out.y_min = c.y - (c.y - b.y_min) / fy;
        out.y_max = c.y + (b.y_max - c.y) / fy;
    }
    return out.valid() ? out : b;
}

// A grid step of 1, 2 or 5 times a power of ten giving roughly `target` pixels between lines.
double nice_step(double span, float pixels, float target) {
    if (!(span > 0) || !finite(span) || pixels <= 1) {
        return 0;
    }
    const double raw = span * target / pixels;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    const double r = raw / mag;
    const double m = r < 1.5 ? 1 : r < 3.5 ? 2 : r < 7.5 ? 5 : 10;
    return m * mag;
}

std::string default_tick(double v, double step) {
    const int decimals =
        step > 0 ? std::clamp(static_cast<int>(-std::floor(std::log10(step))), 0, 10) : 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, std::abs(v) < step * 1e-9 ? 0.0 : v);
    return buf;
}

std::vector<double> ticks(double lo, double hi, double step) {
    std::vector<double> out;
    if (!(step > 0)) {
        return out;
    }
    const double first = std::ceil(lo / step) * step;
    for (int i = 0; i < 500; ++i) {
        const double v = first + i * step;
        if (v > hi + step * 1e-9) {
            break;
        }
        out.push_back(v);
    }
    return out;
}

// Bounds around every finite item coordinate (the lines' extents given), widened by `margin` of
// the span per side.
PlotBounds auto_bounds(const PlotItems& items, const std::vector<Extent>& line_extents,
                       float margin) {
    Extent e;
    for (std::size_t i = 0; i < items.lines.size(); ++i) {
        const Line& l = items.lines[i];
        e.take(line_extents[i]);
        if (l.fill_to && finite(*l.fill_to) && PointReader(l).size() > 0) {
            e.y0 = std::min(e.y0, *l.fill_to);
            e.y1 = std::max(e.y1, *l.fill_to);
        }
    }
    for (const Polygon& p : items.polygons) {
        for (const PlotPoint& c : p.corners) {
            e.take(c.x, c.y);
        }
    }
    for (const PlotText& t : items.texts) {
        e.take(t.at.x, t.at.y);
    }
    for (const Rule& r : items.rules) {
        if (!finite(r.value)) {
            continue;
        }
        if (r.vertical) {
            e.x0 = std::min(e.x0, r.value), e.x1 = std::max(e.x1, r.value);
        } else {
            e.y0 = std::min(e.y0, r.value), e.y1 = std::max(e.y1, r.value);
        }
    }
    PlotBounds b = kDefaultBounds;
    if (e.x0 <= e.x1) {
        b.x_min = e.x0, b.x_max = e.x1;
    }
    if (e.y0 <= e.y1) {
        b.y_min = e.y0, b.y_max = e.y1;
    }
    auto widen = [margin](double& lo, double& hi) {
        if (hi - lo <= 0) {
            const double half = lo == 0 ? 0.5 : std::abs(lo) * 0.5;
            lo -= half;
            hi += half;
        }
        const double pad = (hi - lo) * margin;
        lo -= pad;
        hi += pad;
    };
    widen(b.x_min, b.x_max);
    widen(b.y_min, b.y_max);
    return b.valid() ? b : kDefaultBounds;
}

// Dots every `spacing` pixels along a traced path (a NaN point breaks it).
void draw_dotted(ImDrawList* dl, const std::vector<ImVec2>& path, ImU32 col, float width,
                 float spacing, const ImRect& clip) {
    const float step = std::max(spacing, 1.0f);
    const float radius = std::max(width * 0.5f, 0.5f);
    float carry = 0;  // distance left to the next dot
    bool have_prev = false;
    ImVec2 prev;
    for (const ImVec2& s : path) {
        if (std::isnan(s.x)) {
            have_prev = false;
            continue;
        }
        if (!have_prev) {
            prev = s;
            have_prev = true;
            continue;
        }
        const float dx = s.x - prev.x, dy = s.y - prev.y;
        const float len = std::sqrt(dx * dx + dy * dy);
        float at = carry;
        int guard = 0;
        while (at <= len && guard++ < 10000) {
            const ImVec2 d(prev.x + dx * (at / std::max(len, 1e-6f)),
                           prev.y + dy * (at / std::max(len, 1e-6f)));
            if (clip.Contains(d)) {
                dl->AddCircleFilled(d, radius, col, 6);
            }
            at += step;
        }
        carry = at - len;
        prev = s;
    }
}

void draw_fill(ImDrawList* dl, const Transform& t, const std::vector<PlotPoint>& points,
               double level, ImU32 col) {
    const float base = t.to_y(level);
    for (std::size_t i = 1; i < points.size(); ++i) {
        const PlotPoint& a = points[i - 1];
        const PlotPoint& b = points[i];
        if (!finite(a.x) || !finite(a.y) || !finite(b.x) || !finite(b.y)) {
            continue;
        }
        const ImVec2 sa = t.to_screen(a), sb = t.to_screen(b);
        const bool a_above = sa.y <= base, b_above = sb.y <= base;
        if (a_above == b_above) {
            const ImVec2 quad[4] = {sa, sb, ImVec2(sb.x, base), ImVec2(sa.x, base)};
            dl->AddConvexPolyFilled(quad, 4, col);
        } else {
            // The segment crosses the level: two triangles meeting at the crossing.
            const float f = (base - sa.y) / (sb.y - sa.y);
            const ImVec2 cross(sa.x + (sb.x - sa.x) * f, base);
            dl->AddTriangleFilled(sa, cross, ImVec2(sa.x, base), col);
            dl->AddTriangleFilled(cross, sb, ImVec2(sb.x, base), col);
        }
    }
}

float distance_to_segment(ImVec2 p, ImVec2 a, ImVec2 b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len2 = dx * dx + dy * dy;
    const float u =
        len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0f, 1.0f) : 0.0f;
    return std::hypot(p.x - (a.x + u * dx), p.y - (a.y + u * dy));
}

void add_rotated_text(ImDrawList* dl, ImVec2 center, ImU32 col, const std::string& text) {
    const ImVec2 size = ImGui::CalcTextSize(text.c_str());
    // AddText drops glyphs outside the clip rectangle before we turn them, so lay them out
    // unclipped, then give the turned glyphs the clip rectangle that was in force.
    const ImVec4 clip = dl->_ClipRectStack.back();
    dl->PushClipRectFullScreen();
    const int start = dl->VtxBuffer.Size;
    dl->AddText(ImVec2(center.x - size.x * 0.5f, center.y - size.y * 0.5f), col, text.c_str());
    // Turn the glyph quads a quarter anticlockwise around the centre.
    for (int i = start; i < dl->VtxBuffer.Size; ++i) {
        ImDrawVert& v = dl->VtxBuffer[i];
        const float x = v.pos.x - center.x, y = v.pos.y - center.y;
        v.pos = ImVec2(center.x + y, center.y - x);
    }
    if (!dl->CmdBuffer.empty()) {
        dl->CmdBuffer.back().ClipRect = clip;
    }
    dl->PopClipRect();
}

}  // namespace

bool PlotBounds::valid() const {
    return finite(x_min) && finite(x_max) && finite(y_min) && finite(y_max) && x_min < x_max &&
           y_min < y_max;
}

void PlotUi::set_bounds(const PlotBounds& bounds) {
    if (!bounds.valid()) {
        return;  // an empty or infinite interval would hide everything
    }
    bounds_ = bounds;
    explicit_bounds_ = true;
}

void PlotUi::zoom(double factor_x, double factor_y, PlotPoint center) {
    if (!finite(center.x) || !finite(center.y)) {
        return;
    }
    bounds_ = zoomed(bounds_, factor_x, factor_y, center);
    zoomed_ = true;
}

void PlotUi::line(Line line) {
    items_.lines.push_back(std::move(line));
}
void PlotUi::hline(std::string name, double y, Color color, float width) {
    items_.rules.push_back({std::move(name), y, color, width, false});
}
void PlotUi::vline(std::string name, double x, Color color, float width) {
    items_.rules.push_back({std::move(name), x, color, width, true});
}
void PlotUi::polygon(Polygon polygon) {
    items_.polygons.push_back(std::move(polygon));
}
void PlotUi::text(PlotPoint at, std::string text, float size, std::optional<Color> color) {
    items_.texts.push_back({at, std::move(text), size, color});
}

std::optional<PlotPoint> PlotUi::pointer() const {
    if (!hovered_) {
        return std::nullopt;
    }
    const Transform t{bounds_, area_min_, area_max_};
    return t.to_plot(mouse_);
}

PlotUi make_plot_ui(PlotBounds bounds, bool hovered, ImVec2 area_min, ImVec2 area_max,
                    ImVec2 mouse) {
    PlotUi ui;
    ui.bounds_ = bounds;
    ui.hovered_ = hovered;
    ui.area_min_ = area_min;
    ui.area_max_ = area_max;
    ui.mouse_ = mouse;
    return ui;
}

// Draws one frame of a plot whose items the build function has added. Each part draws into the
// window's draw list; the caller has already fixed the bounds (`t`).
struct PlotDrawer {
    PlotUi& ui;
    const std::vector<TracedLine>& traced;  // per line; those with a stroke traced for `t`
    const PlotOptions& options;
    const ImRect& bb;
    const ImRect& area;
    const Transform& t;
    ImDrawList* dl;
    ImU32 text_col;

    // Returns the name in the hover label ("" when none).
    static std::string draw(PlotUi& ui, const std::vector<TracedLine>& traced, PlotState& st,
                            const PlotOptions& options, const ImRect& bb, const ImRect& area,
                            const Transform& t, bool hovered);

    // Grid lines and tick labels; returns the width of the widest y tick label.
    float grid_and_ticks() const;
    void axis_labels() const;
    void items() const;
    std::string hover_label() const;
};

float PlotDrawer::grid_and_ticks() const {
    const Visuals& v = visuals();
    const double x_step = nice_step(t.b.x_max - t.b.x_min, area.GetWidth(), 90.0f);
    const double y_step = nice_step(t.b.y_max - t.b.y_min, area.GetHeight(), 45.0f);
    const ImU32 grid_col =
        ImGui::GetColorU32(ImVec4(v.text.r / 255.f, v.text.g / 255.f, v.text.b / 255.f, 0.12f));
    float widest = 0;
    for (double x : ticks(t.b.x_min, t.b.x_max, x_step)) {
        const float sx = t.to_x(x);
        if (options.grid) {
            dl->AddLine(ImVec2(sx, area.Min.y), ImVec2(sx, area.Max.y), grid_col);
        }
        const std::string label =
            options.x_tick_format ? options.x_tick_format(x) : default_tick(x, x_step);
        const ImVec2 size = ImGui::CalcTextSize(label.c_str());
        const float lx = std::clamp(sx - size.x * 0.5f, bb.Min.x, bb.Max.x - size.x);
        dl->AddText(ImVec2(lx, area.Max.y + 2), text_col, label.c_str());
    }
    for (double y : ticks(t.b.y_min, t.b.y_max, y_step)) {
        const float sy = t.to_y(y);
        if (options.grid) {
            dl->AddLine(ImVec2(area.Min.x, sy), ImVec2(area.Max.x, sy), grid_col);
        }
        const std::string label =
            options.y_tick_format ? options.y_tick_format(y) : default_tick(y, y_step);
        const ImVec2 size = ImGui::CalcTextSize(label.c_str());
        widest = std::max(widest, size.x);
        const float ly = std::clamp(sy - size.y * 0.5f, bb.Min.y, bb.Max.y - size.y);
        dl->AddText(ImVec2(area.Min.x - 4 - size.x, ly), text_col, label.c_str());
    }
    return widest;
}

void PlotDrawer::axis_labels() const {
    if (!options.x_label.empty()) {
        const std::string label = map_glyphs(options.x_label);
        const ImVec2 size = ImGui::CalcTextSize(label.c_str());
        dl->AddText(ImVec2((area.Min.x + area.Max.x - size.x) * 0.5f, bb.Max.y - size.y), text_col,
                    label.c_str());
    }
    if (!options.y_label.empty()) {
        const std::string label = map_glyphs(options.y_label);
        add_rotated_text(
            dl,
            ImVec2(bb.Min.x + ImGui::GetTextLineHeight() * 0.5f, (area.Min.y + area.Max.y) * 0.5f),
            text_col, label);
    }
}

void PlotDrawer::items() const {
    static thread_local std::vector<ImVec2> scratch;
    for (const Polygon& p : ui.items_.polygons) {
        scratch.clear();
        for (const PlotPoint& c : p.corners) {
            if (finite(c.x) && finite(c.y)) {
                scratch.push_back(t.to_screen(c));
            }
        }
        if (scratch.size() < 3) {
            continue;
        }
        dl->AddConvexPolyFilled(scratch.data(), static_cast<int>(scratch.size()),
                                item_color(p.fill));
        if (p.stroke_width > 0) {
            dl->AddPolyline(scratch.data(), static_cast<int>(scratch.size()), item_color(p.stroke),
                            ImDrawFlags_Closed, p.stroke_width);
        }
    }
    for (std::size_t i = 0; i < ui.items_.lines.size(); ++i) {
        const Line& l = ui.items_.lines[i];
        if (l.fill_to && finite(*l.fill_to)) {
            Color fill = l.color;
            fill.a = static_cast<std::uint8_t>(fill.a * 0.25f);
            draw_fill(dl, t, PointReader(l).copy(), *l.fill_to, item_color(fill));
        }
        if (l.width <= 0) {
            continue;
        }
        if (l.style == LineStyle::Dotted) {
            draw_dotted(dl, traced[i].path, item_color(l.color), l.width, l.dot_spacing, area);
        } else {
            plot_detail::draw_path(dl, traced[i].path, item_color(l.color), l.width);
        }
    }
    for (const auto& r : ui.items_.rules) {
        if (!finite(r.value)) {
            continue;
        }
        if (r.vertical) {
            const float x = t.to_x(r.value);
            dl->AddLine(ImVec2(x, area.Min.y), ImVec2(x, area.Max.y), item_color(r.color), r.width);
        } else {
            const float y = t.to_y(r.value);
            dl->AddLine(ImVec2(area.Min.x, y), ImVec2(area.Max.x, y), item_color(r.color), r.width);
        }
    }
    for (const auto& tx : ui.items_.texts) {
        if (!finite(tx.at.x) || !finite(tx.at.y)) {
            continue;
        }
        ImFont* f = font(tx.size);
        const std::string text = map_glyphs(tx.text);
        const ImVec2 size = f->CalcTextSizeA(f->FontSize, FLT_MAX, 0.0f, text.c_str());
        const ImVec2 c = t.to_screen(tx.at);
        dl->AddText(f, f->FontSize, ImVec2(c.x - size.x * 0.5f, c.y - size.y * 0.5f),
                    tx.color ? item_color(*tx.color) : text_col, text.c_str());
    }
}

// The name of the nearest named item within reach of the pointer, drawn beside it.
std::string PlotDrawer::hover_label() const {
    const ImVec2 m = ImGui::GetIO().MousePos;
    float best = 20.0f;  // pixels
    const std::string* name = nullptr;
    // Most segments lie far from the pointer: they are ruled out in plot coordinates, before
    // any of their points is placed on the screen.
    PlotPoint reach_min, reach_max;
    auto set_reach = [&] {
        const PlotPoint a = t.to_plot(ImVec2(m.x - best, m.y + best));
        const PlotPoint b = t.to_plot(ImVec2(m.x + best, m.y - best));
        reach_min = {std::min(a.x, b.x), std::min(a.y, b.y)};
        reach_max = {std::max(a.x, b.x), std::max(a.y, b.y)};
    };
    set_reach();
    // A drawn line is measured along the path it was drawn with: a reduced path lies within a
    // pixel column of every point it stands for, and is at most a few points per column long
    // however many points the line has.
    auto nearest_on_path = [&](const TracedLine& line, const std::string& line_name) {
        const std::vector<ImVec2>& path = line.path;
        std::size_t from = 0;
        if (line.ascending) {
            // x never decreases along the path: only the stretch within reach can be near.
            from = static_cast<std::size_t>(
                std::lower_bound(path.begin(), path.end(), m.x - best,
                                 [](const ImVec2& p, float x) { return p.x < x; }) -
                path.begin());
        }
        for (std::size_t k = from; k < path.size(); ++k) {
            const ImVec2 b = path[k];
            const bool joined = k > 0 && !std::isnan(path[k - 1].x);
            const ImVec2 a = joined ? path[k - 1] : b;
            if (line.ascending && a.x > m.x + best) {
                break;
            }
            if (std::isnan(b.x) || std::max(a.x, b.x) < m.x - best ||
                std::min(a.x, b.x) > m.x + best || std::max(a.y, b.y) < m.y - best ||
                std::min(a.y, b.y) > m.y + best) {
                continue;
            }
            const float d = distance_to_segment(m, a, b);
            if (d < best) {
                best = d, name = &line_name;
            }
        }
    };
    for (std::size_t i = 0; i < ui.items_.lines.size(); ++i) {
        const Line& l = ui.items_.lines[i];
        if (l.name.empty()) {
            continue;
        }
        if (traced[i].traced) {
            nearest_on_path(traced[i], l.name);
            set_reach();
            continue;
        }
        const PointReader points(l);
        std::size_t from = 0;
        const bool rising = traced[i].ascending;
        if (rising) {
            // A series over time: only the stretch within reach of the pointer can be near.
            from = points.lower_bound_x(reach_min.x);
            if (from > 0) {
                --from;
            }
        }
        points.visit([&](auto it, std::size_t n) {
            it += static_cast<std::ptrdiff_t>(from);
            std::optional<PlotPoint> prev;
            for (std::size_t k = from; k < n; ++k, ++it) {
                const PlotPoint p = *it;
                if (rising && prev && prev->x > reach_max.x) {
                    break;
                }
                if (!finite(p.x) || !finite(p.y)) {
                    prev.reset();
                    continue;
                }
                const PlotPoint a = prev ? *prev : p;
                prev = p;
                if (std::max(a.x, p.x) < reach_min.x || std::min(a.x, p.x) > reach_max.x ||
                    std::max(a.y, p.y) < reach_min.y || std::min(a.y, p.y) > reach_max.y) {
                    continue;
                }
                const float d = distance_to_segment(m, t.to_screen(a), t.to_screen(p));
                if (d < best) {
                    best = d, name = &l.name;
                    set_reach();
                }
            }
        });
    }
    for (const auto& r : ui.items_.rules) {
        if (r.name.empty() || !finite(r.value)) {
            continue;
        }
        const float d =
            r.vertical ? std::abs(m.x - t.to_x(r.value)) : std::abs(m.y - t.to_y(r.value));
        if (d < best) {
            best = d, name = &r.name;
        }
    }
    if (name == nullptr) {
        return {};
    }
    const std::string shown = map_glyphs(*name);
    dl->AddText(ImVec2(m.x + 12, m.y + 10), text_col, shown.c_str());
    return *name;
}

std::string PlotDrawer::draw(PlotUi& ui, const std::vector<TracedLine>& traced, PlotState& st,
                             const PlotOptions& options, const ImRect& bb, const ImRect& area,
                             const Transform& t, bool hovered) {
    const Visuals& v = visuals();
    const PlotDrawer d{ui,
                       traced,
                       options,
                       bb,
                       area,
                       t,
                       ImGui::GetWindowDrawList(),
                       ImGui::GetColorU32(v.text.to_vec4())};
    d.dl->PushClipRect(bb.Min, bb.Max, true);
    d.dl->AddRectFilled(area.Min, area.Max, ImGui::GetColorU32(v.extreme_bg.to_vec4()));
    st.y_axis_width = d.grid_and_ticks();
    d.axis_labels();

    // Items, clipped to the data area.
    d.dl->PushClipRect(area.Min, area.Max, true);
    d.items();
    const std::string hovered_name = hovered ? d.hover_label() : std::string();
    if (st.boxing) {
        d.dl->AddRect(st.box_start, ImGui::GetIO().MousePos, d.text_col);
    }
    d.dl->PopClipRect();
    d.dl->PopClipRect();
    return hovered_name;
}

PlotResponse plot(std::string_view id, const PlotOptions& options,
                  const std::function<void(PlotUi&)>& build) {
    detail::State& s = detail::state();
    const ImGuiID key = ImGui::GetID(id.data(), id.data() + id.size());
    auto& slot = s.plots[key];
    if (!slot) {
        slot = std::make_unique<PlotState>();
    }
    PlotState& st = *slot;
    const ImGuiIO& io = ImGui::GetIO();

    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const ImVec2 size(options.size.x > 0 ? options.size.x : std::max(avail.x, 50.0f),
                      options.size.y > 0 ? options.size.y : std::max(avail.y, 50.0f));
    const ImVec2 pos = detail::place(size);
    const ImRect bb(pos, ImVec2(pos.x + size.x, pos.y + size.y));
    ImGui::ItemSize(size);
    const bool enabled = detail::current_enabled();
    if (!ImGui::ItemAdd(bb, key)) {
        // Scrolled out of view: nothing to draw, keep the view as it is.
        PlotResponse r{bb.Min, bb.Max, bb.Min, bb.Max, false, st.view ? *st.view : st.last, {}};
        detail::record("plot", id, bb.Min, bb.Max, enabled);
        return r;
    }

    const float line = ImGui::GetTextLineHeight();
    const float left = (options.y_label.empty() ? 0.0f : line + 2.0f) +
                       std::max(options.min_y_axis_width, st.y_axis_width + 6.0f);
    const float bottom = line + 4.0f + (options.x_label.empty() ? 0.0f : line + 2.0f);
    const ImRect area(ImVec2(bb.Min.x + left, bb.Min.y + 4.0f),
                      ImVec2(bb.Max.x - 6.0f, bb.Max.y - bottom));
    const bool area_ok = area.GetWidth() > 2 && area.GetHeight() > 2;

    bool hovered = false, held = false;
    ImGui::ButtonBehavior(area, key, &hovered, &held,
                          ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
    hovered = hovered && enabled && area_ok;

    // Navigation acts on the view the previous frame showed.
    PlotBounds base = st.view ? *st.view : st.last;
    if (!base.valid()) {
        base = kDefaultBounds;
    }
    const Navigation& nav = options.navigation;
    if (area_ok && enabled) {
        const Transform t{base, area.Min, area.Max};
        bool moved = false;
        if (nav.drag && held && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 0.0f)) {
            const ImVec2 d = io.MouseDelta;
            const double dx = d.x / area.GetWidth() * (base.x_max - base.x_min);
            const double dy = d.y / area.GetHeight() * (base.y_max - base.y_min);
            base = {base.x_min - dx, base.x_max - dx, base.y_min + dy, base.y_max + dy};
            moved = d.x != 0 || d.y != 0;
        }
        if (hovered && io.MouseWheel != 0.0f) {
            if (io.KeyCtrl && nav.zoom) {
                const double f = std::exp(io.MouseWheel * 0.1);
                base = zoomed(base, f, f, t.to_plot(io.MousePos));
                moved = true;
            } else if (!io.KeyCtrl && nav.scroll) {
                const double step = io.MouseWheel * 20.0;  // pixels per notch
                if (io.KeyShift) {
                    const double dx = step / area.GetWidth() * (base.x_max - base.x_min);
                    base.x_min -= dx, base.x_max -= dx;
                } else {
                    const double dy = step / area.GetHeight() * (base.y_max - base.y_min);
                    base.y_min += dy, base.y_max += dy;
                }
                moved = true;
            }
        }
        if (nav.box_zoom) {
            if (hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) {
                st.boxing = true;
                st.box_start = io.MousePos;
            }
            if (st.boxing && !ImGui::IsMouseDown(ImGuiMouseButton_Right)) {
                st.boxing = false;
                const ImVec2 a = st.box_start, b = io.MousePos;
                if (std::abs(a.x - b.x) > 4 && std::abs(a.y - b.y) > 4) {
                    const PlotPoint pa = t.to_plot(a), pb = t.to_plot(b);
                    base = {std::min(pa.x, pb.x), std::max(pa.x, pb.x), std::min(pa.y, pb.y),
                            std::max(pa.y, pb.y)};
                    moved = true;
                }
            }
        } else {
            st.boxing = false;
        }
        if (moved && base.valid()) {
            st.view = base;
        }
        if (nav.double_click_reset && hovered &&
            ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
            st.view.reset();
        }
    }
    if (!st.view) {
        base = st.last.valid() ? st.last : kDefaultBounds;
    }

    PlotUi ui = make_plot_ui(base, hovered, area.Min, area.Max, io.MousePos);
    if (build) {
        build(ui);
    }

    // Lines with a stroke are read once for both their extent and their screen path, or not at
    // all when the last frame's path of their key still fits.
    const std::vector<Line>& lines = ui.items_.lines;
    std::vector<TracedLine> traced(lines.size());
    const bool reduce = line_reduction();
    auto trace = [&](std::size_t i, const Transform& t) {
        const std::uint64_t key = lines[i].points_key;
        const auto kept = std::find_if(
            st.kept_paths.begin(), st.kept_paths.end(),
            [&](const plot_detail::KeptPath& k) { return key != 0 && k.fits(key, t, reduce); });
        if (kept != st.kept_paths.end()) {
            traced[i] = std::move(kept->line);
            kept->key = 0;  // taken
            return;
        }
        traced[i] = plot_detail::trace_line(PointReader(lines[i]), t, reduce);
    };
    PlotBounds shown;
    // Lines read for an x range guessed before the bounds were known.
    std::vector<std::optional<plot_detail::ReducedLine>> reduced(lines.size());
    std::optional<PlotBounds> reduced_for;
    if (ui.explicit_bounds_ || ui.zoomed_) {
        shown = ui.bounds_;
        st.view = shown;
    } else if (st.view) {
        shown = *st.view;
    } else {
        // Automatic bounds are not known before the extents are. A line under a key that was
        // drawn in the last frame gives its extent without being read. Other lines are read
        // once, for the x range that their first and last points give (the whole x range of a
        // line that runs one way, as a series over time does): which points a path keeps
        // depends on the x range alone, so they are placed for the y range once it is known.
        // When a line that turns back made the guess wrong, the lines are read again for the
        // bounds found.
        std::vector<Extent> extents(lines.size());
        std::vector<Extent> guesses(lines.size());  // the x extents, as far as they are guessed
        std::vector<bool> to_read(lines.size(), false);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const Line& l = lines[i];
            const PointReader points(l);
            if (area_ok && l.width > 0) {
                const auto kept = std::find_if(
                    st.kept_paths.begin(), st.kept_paths.end(),
                    [&](const plot_detail::KeptPath& k) { return k.key == l.points_key; });
                if (l.points_key != 0 && kept != st.kept_paths.end()) {
                    extents[i] = guesses[i] = kept->line.extent;
                    continue;
                }
                to_read[i] = true;
                const std::size_t n = points.size();
                if (n == 0) {
                    continue;
                }
                const PlotPoint first = points.at(0), last = points.at(n - 1);
                if (finite(first.x) && finite(first.y) && finite(last.x) && finite(last.y)) {
                    guesses[i].x0 = std::min(first.x, last.x);
                    guesses[i].x1 = std::max(first.x, last.x);
                    continue;
                }
            }
            extents[i] = guesses[i] = plot_detail::point_extent(points);
        }
        const PlotBounds guess = auto_bounds(ui.items_, guesses, options.margin_fraction);
        const Transform t{guess, area.Min, area.Max};
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (to_read[i]) {
                reduced[i] = plot_detail::reduce_line(PointReader(lines[i]), t, reduce);
                extents[i] = reduced[i]->extent;
            }
        }
        reduced_for = guess;
        shown = auto_bounds(ui.items_, extents, options.margin_fraction);
    }
    if (!shown.valid()) {
        shown = kDefaultBounds;
    }
    st.last = shown;

    std::string hovered_name;
    if (area_ok) {
        const Transform t{shown, area.Min, area.Max};
        const bool x_guessed =
            reduced_for && reduced_for->x_min == shown.x_min && reduced_for->x_max == shown.x_max;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].width <= 0) {
                continue;
            }
            if (reduced[i] && x_guessed) {
                traced[i] = plot_detail::place_line(*reduced[i], t);
            } else {
                trace(i, t);
            }
        }
        hovered_name = PlotDrawer::draw(ui, traced, st, options, bb, area, t, hovered);
        st.kept_paths.clear();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].points_key != 0 && traced[i].traced) {
                st.kept_paths.push_back(
                    {lines[i].points_key, shown, area.Min, area.Max, reduce, std::move(traced[i])});
            }
        }
    }
    detail::record("plot", id, bb.Min, bb.Max, enabled, std::nullopt, hovered);
    detail::State& after = detail::state();
    if (after.log_enabled && !after.items.empty()) {
        // The caller's queues and arrays may change after this frame: the log keeps their points.
        for (Line& l : ui.items_.lines) {
            if (l.arrays || (l.series.x != nullptr && l.series.y != nullptr)) {
                l.points = PointReader(l).copy();
                l.series = {};
                l.arrays.reset();
            }
        }
        after.items.back().plot = std::make_shared<const PlotItems>(std::move(ui.items_));
    }
    return {bb.Min, bb.Max, area.Min, area.Max, hovered, shown, hovered_name};
}

std::vector<PlotPoint> all_points(const Line& line) {
    return PointReader(line).copy();
}

void reset_plot_view(std::string_view id) {
    detail::State& s = detail::state();
    const auto it = s.plots.find(ImGui::GetID(id.data(), id.data() + id.size()));
    if (it != s.plots.end() && it->second) {
        it->second->view.reset();
    }
}

void set_line_reduction(bool enabled) {
    detail::state().plot_line_reduction = enabled;
}

bool line_reduction() {
    return detail::state().plot_line_reduction;
}

std::string exponent_tick(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string text(buf, res.ptr);
    const auto e = text.find('e');
    if (e == std::string::npos) {
        return text;
    }
    const std::string mantissa = text.substr(0, e);
    const int exponent = std::stoi(text.substr(e + 1));
    return mantissa + "e" + std::to_string(exponent);
}

}  // namespace tarmel::ui
