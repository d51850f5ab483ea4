// One frame's drawing of a plot whose bounds are fixed (`plot_draw.h`): `draw_plot` fills the data
// area and has `PlotDrawer` draw the grid and tick labels, the axis labels, the items and the
// hover label into the window's draw list, then draws the zoom box being dragged.

#include "ui/plot_draw.h"

#include "ui/detail.h"
#include "ui/fonts.h"
#include "ui/theme.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tarmel::ui::plot_detail {

namespace {

// An item's colour as drawn in this frame: faded with the rest of a disabled plot.
ImU32 item_color(Color c) {
    return ImGui::GetColorU32(c.to_vec4());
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

// Draws one frame of a plot whose items the build function has added. Each part draws into the
// window's draw list; the caller has already fixed the bounds (`t`).
struct PlotDrawer {
    const PlotItems& content;
    const std::vector<TracedLine>& traced;  // per line; those with a stroke traced for `t`
    const PlotOptions& options;
    const ImRect& bb;
    const ImRect& area;
    const Transform& t;
    ImDrawList* dl;
    ImU32 text_col;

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
    for (const Polygon& p : content.polygons) {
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
    for (std::size_t i = 0; i < content.lines.size(); ++i) {
        const Line& l = content.lines[i];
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
    for (const auto& r : content.rules) {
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
    for (const auto& tx : content.texts) {
        if (!finite(tx.at.x) || !finite(tx.at.y)) {
            continue;
        }
        ImFont* f = detail::imgui_font({.size = tx.size});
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
    for (std::size_t i = 0; i < content.lines.size(); ++i) {
        const Line& l = content.lines[i];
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
    for (const auto& r : content.rules) {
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

}  // namespace

DrawnPlot draw_plot(const PlotItems& items, const std::vector<TracedLine>& traced,
                    const PlotOptions& options, const ImRect& bb, const ImRect& area,
                    const Transform& t, bool hovered, std::optional<ImVec2> box_start) {
    const Visuals& v = visuals();
    const PlotDrawer d{items,
                       traced,
                       options,
                       bb,
                       area,
                       t,
                       ImGui::GetWindowDrawList(),
                       ImGui::GetColorU32(v.text.to_vec4())};
    d.dl->PushClipRect(bb.Min, bb.Max, true);
    d.dl->AddRectFilled(area.Min, area.Max, ImGui::GetColorU32(v.extreme_bg.to_vec4()));
    DrawnPlot drawn;
    drawn.y_axis_width = d.grid_and_ticks();
    d.axis_labels();

    // Items, clipped to the data area.
    d.dl->PushClipRect(area.Min, area.Max, true);
    d.items();
    if (hovered) {
        drawn.hovered_name = d.hover_label();
    }
    if (box_start) {
        d.dl->AddRect(*box_start, ImGui::GetIO().MousePos, d.text_col);
    }
    d.dl->PopClipRect();
    d.dl->PopClipRect();
    return drawn;
}

}  // namespace tarmel::ui::plot_detail
