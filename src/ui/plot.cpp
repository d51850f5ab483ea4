#include "ui/plot.h"

#include "ui/detail.h"
#include "ui/plot_draw.h"
#include "ui/plot_kept.h"
#include "ui/plot_lines.h"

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

// The view a plot widget remembers between frames, kept in the state of its context.
struct PlotState {
    std::optional<PlotBounds> view;  // navigated or set; none: automatic
    PlotBounds last;                 // shown in the previous frame
    float y_axis_width = 0;          // widest y tick label of the previous frame
    bool boxing = false;
    ImVec2 box_start;
    // The paths of the last drawn frame's lines that carry a key.
    plot_detail::KeptPaths kept_paths;
};

void detail::PlotStateDelete::operator()(PlotState* plot) const {
    delete plot;
}

namespace {

PlotState& plot_state(ImGuiID key) {
    auto& slot = detail::state().plots[key];
    if (!slot) {
        slot.reset(new PlotState());
    }
    return *slot;
}

// Places the widget's rectangle: the size asked for, or all the room there is.
ImRect widget_rect(const PlotOptions& options) {
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const ImVec2 size(options.size.x > 0 ? options.size.x : std::max(avail.x, 50.0f),
                      options.size.y > 0 ? options.size.y : std::max(avail.y, 50.0f));
    const ImVec2 pos = detail::place(size);
    ImGui::ItemSize(size);
    return {pos, ImVec2(pos.x + size.x, pos.y + size.y)};
}

// The data area inside the widget's rectangle: right of the y axis label and of the y tick labels
// as wide as the previous frame's widest, above the x tick labels and the x axis label.
ImRect data_area(const ImRect& bb, const PlotOptions& options, const PlotState& st) {
    const float line = ImGui::GetTextLineHeight();
    const float left = (options.y_label.empty() ? 0.0f : line + 2.0f) +
                       std::max(options.min_y_axis_width, st.y_axis_width + 6.0f);
    const float bottom = line + 4.0f + (options.x_label.empty() ? 0.0f : line + 2.0f);
    return {ImVec2(bb.Min.x + left, bb.Min.y + 4.0f), ImVec2(bb.Max.x - 6.0f, bb.Max.y - bottom)};
}

// The pointer over the data area in this frame: hovering it (counted only while the plot takes
// input), and a button held down on it.
struct Press {
    bool hovered = false;
    bool held = false;
};

Press press_on(const ImRect& area, ImGuiID key, bool takes_input) {
    bool hovered = false, held = false;
    ImGui::ButtonBehavior(area, key, &hovered, &held,
                          ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
    return {hovered && takes_input, held};
}

// Dragging with the primary button and the wheel move `view`, Ctrl + wheel zooms it around the
// pointer; `t` maps the view the frame began with. Returns whether it moved.
bool pan_and_zoom(PlotBounds& view, const Navigation& nav, const ImRect& area, const Transform& t,
                  Press press) {
    const ImGuiIO& io = ImGui::GetIO();
    bool moved = false;
    if (nav.drag && press.held && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 0.0f)) {
        const ImVec2 d = io.MouseDelta;
        const double dx = d.x / area.GetWidth() * (view.x_max - view.x_min);
        const double dy = d.y / area.GetHeight() * (view.y_max - view.y_min);
        view = {view.x_min - dx, view.x_max - dx, view.y_min + dy, view.y_max + dy};
        moved = d.x != 0 || d.y != 0;
    }
    if (press.hovered && io.MouseWheel != 0.0f) {
        if (io.KeyCtrl && nav.zoom) {
            const double f = std::exp(io.MouseWheel * 0.1);
            view = zoomed(view, f, f, t.to_plot(io.MousePos));
            moved = true;
        } else if (!io.KeyCtrl && nav.scroll) {
            const double step = io.MouseWheel * 20.0;  // pixels per notch
            if (io.KeyShift) {
                const double dx = step / area.GetWidth() * (view.x_max - view.x_min);
                view.x_min -= dx, view.x_max -= dx;
            } else {
                const double dy = step / area.GetHeight() * (view.y_max - view.y_min);
                view.y_min += dy, view.y_max += dy;
            }
            moved = true;
        }
    }
    return moved;
}

// A box dragged with the secondary button becomes the view when the button is let go; `t` maps
// the view the frame began with. Returns whether it did.
bool box_zoom(PlotState& st, PlotBounds& view, const Transform& t, Press press) {
    const ImGuiIO& io = ImGui::GetIO();
    if (press.hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) {
        st.boxing = true;
        st.box_start = io.MousePos;
    }
    if (!st.boxing || ImGui::IsMouseDown(ImGuiMouseButton_Right)) {
        return false;
    }
    st.boxing = false;
    const ImVec2 a = st.box_start, b = io.MousePos;
    if (std::abs(a.x - b.x) <= 4 || std::abs(a.y - b.y) <= 4) {
        return false;
    }
    const PlotPoint pa = t.to_plot(a), pb = t.to_plot(b);
    view = {std::min(pa.x, pb.x), std::max(pa.x, pb.x), std::min(pa.y, pb.y), std::max(pa.y, pb.y)};
    return true;
}

// This frame's navigation, acting on the view the previous frame showed. Returns the bounds the
// build function starts from.
PlotBounds navigate(PlotState& st, const Navigation& nav, const ImRect& area, bool takes_input,
                    Press press) {
    PlotBounds view = st.view ? *st.view : st.last;
    if (!view.valid()) {
        view = kDefaultBounds;
    }
    if (takes_input) {
        const Transform t{view, area.Min, area.Max};
        bool moved = pan_and_zoom(view, nav, area, t, press);
        if (nav.box_zoom) {
            moved = box_zoom(st, view, t, press) || moved;
        } else {
            st.boxing = false;
        }
        if (moved && view.valid()) {
            st.view = view;
        }
        if (nav.double_click_reset && press.hovered &&
            ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
            st.view.reset();
        }
    }
    if (!st.view) {
        view = st.last.valid() ? st.last : kDefaultBounds;
    }
    return view;
}

// The bounds shown in a frame, and the lines as they were read to find them.
struct FrameBounds {
    PlotBounds shown;
    // Lines read for an x range guessed before automatic bounds were known (per line).
    std::vector<std::optional<plot_detail::ReducedLine>> reduced;
    std::optional<PlotBounds> reduced_for;  // the guessed bounds they were read for
};

// Automatic bounds are not known before the extents are. A line under a key that was drawn in the
// last frame gives its extent without being read. Other lines are read once, for the x range that
// their first and last points give (the whole x range of a line that runs one way, as a series
// over time does): which points a path keeps depends on the x range alone, so they are placed for
// the y range once it is known (`trace_lines`). When a line that turns back made the guess wrong,
// the lines are read again for the bounds found.
FrameBounds automatic_bounds(const PlotItems& items, const plot_detail::KeptPaths& kept,
                             float margin, const ImRect& area, bool area_ok, bool reduce) {
    const std::vector<Line>& lines = items.lines;
    FrameBounds out;
    out.reduced.resize(lines.size());
    std::vector<Extent> extents(lines.size());
    std::vector<Extent> guesses(lines.size());  // the x extents, as far as they are guessed
    std::vector<bool> to_read(lines.size(), false);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        const PointReader points(l);
        if (area_ok && l.width > 0) {
            if (const Extent* e = kept.extent(l.points_key)) {
                extents[i] = guesses[i] = *e;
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
    const PlotBounds guess = auto_bounds(items, guesses, margin);
    const Transform t{guess, area.Min, area.Max};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (to_read[i]) {
            out.reduced[i] = plot_detail::reduce_line(PointReader(lines[i]), t, reduce);
            extents[i] = out.reduced[i]->extent;
        }
    }
    out.reduced_for = guess;
    out.shown = auto_bounds(items, extents, margin);
    return out;
}

// The bounds of this frame: those the build function set or zoomed to (the view from now on),
// else the view navigation left, else automatic bounds. They are remembered as the last shown.
FrameBounds frame_bounds(PlotState& st, const PlotItems& items, std::optional<PlotBounds> set,
                         const PlotOptions& options, const ImRect& area, bool area_ok,
                         bool reduce) {
    FrameBounds out;
    if (set) {
        out.shown = *set;
        st.view = *set;
    } else if (st.view) {
        out.shown = *st.view;
    } else {
        out =
            automatic_bounds(items, st.kept_paths, options.margin_fraction, area, area_ok, reduce);
    }
    if (!out.shown.valid()) {
        out.shown = kDefaultBounds;
    }
    st.last = out.shown;
    return out;
}

// The screen paths of the lines with a stroke for `t` (one per line, untraced for the others). A
// line read for the bounds is placed when it was read for the x range shown; a line whose path of
// the last frame still fits takes it; the others are read now.
std::vector<TracedLine> trace_lines(const std::vector<Line>& lines, const FrameBounds& bounds,
                                    plot_detail::KeptPaths& kept, const Transform& t, bool reduce) {
    std::vector<TracedLine> traced(lines.size());
    const bool x_guessed = bounds.reduced_for && bounds.reduced_for->x_min == t.b.x_min &&
                           bounds.reduced_for->x_max == t.b.x_max;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].width <= 0) {
            continue;
        }
        if (!bounds.reduced.empty() && bounds.reduced[i] && x_guessed) {
            traced[i] = plot_detail::place_line(*bounds.reduced[i], t);
        } else if (std::optional<TracedLine> path = kept.take(lines[i].points_key, t, reduce)) {
            traced[i] = std::move(*path);
        } else {
            traced[i] = plot_detail::trace_line(PointReader(lines[i]), t, reduce);
        }
    }
    return traced;
}

// What the item log keeps of the frame's lines but the lines themselves (`record_plot` adds
// them): the count and the ends of their points, and the paths drawn, copied before the kept
// paths take them. Of the caller's queues and arrays, which may change after the frame and may
// hold millions of values, no point is copied.
std::vector<LoggedLine> logged_lines(const std::vector<Line>& lines,
                                     const std::vector<TracedLine>& traced) {
    std::vector<LoggedLine> out(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const PointReader points(lines[i]);
        LoggedLine& logged = out[i];
        logged.count = points.size();
        if (logged.count > 0) {
            logged.first = points.at(0);
            logged.last = points.at(logged.count - 1);
        }
        logged.path = traced[i].path;
    }
    return out;
}

// Records the plot item. While the log records, the record carries the frame's items: each line,
// cut off from the caller's queues and arrays, with what `logged_lines` kept of it.
void record_plot(std::string_view id, const ImRect& bb, const ImRect& area, bool enabled,
                 bool hovered, const PlotBounds& shown, PlotItems items,
                 std::vector<LoggedLine> logged) {
    detail::record("plot", id, bb.Min, bb.Max, enabled, std::nullopt, hovered);
    detail::State& s = detail::state();
    if (!s.log_enabled || s.items.empty()) {
        return;
    }
    auto record = std::make_shared<PlotRecord>();
    for (std::size_t i = 0; i < items.lines.size(); ++i) {
        Line& l = items.lines[i];
        l.series = {};
        l.arrays.reset();
        logged[i].line = std::move(l);
    }
    record->lines = std::move(logged);
    record->rules = std::move(items.rules);
    record->polygons = std::move(items.polygons);
    record->texts = std::move(items.texts);
    record->bounds = shown;
    record->area_min = area.Min;
    record->area_max = area.Max;
    s.items.back().plot = std::move(record);
}

}  // namespace

PlotResponse plot(std::string_view id, const PlotOptions& options,
                  const std::function<void(PlotUi&)>& build) {
    const ImGuiID key = ImGui::GetID(id.data(), id.data() + id.size());
    PlotState& st = plot_state(key);
    const ImRect bb = widget_rect(options);
    const bool enabled = detail::current_enabled();
    if (!ImGui::ItemAdd(bb, key)) {
        // Scrolled out of view: nothing to draw, keep the view as it is.
        PlotResponse r{bb.Min, bb.Max, bb.Min, bb.Max, false, st.view ? *st.view : st.last, {}};
        detail::record("plot", id, bb.Min, bb.Max, enabled);
        return r;
    }
    const ImRect area = data_area(bb, options, st);
    const bool area_ok = area.GetWidth() > 2 && area.GetHeight() > 2;
    const Press press = press_on(area, key, enabled && area_ok);
    const PlotBounds start = navigate(st, options.navigation, area, area_ok && enabled, press);

    PlotUi ui = make_plot_ui(start, press.hovered, area.Min, area.Max, ImGui::GetIO().MousePos);
    if (build) {
        build(ui);
    }

    const std::vector<Line>& lines = ui.items_.lines;
    const bool reduce = line_reduction();
    const std::optional<PlotBounds> set =
        ui.explicit_bounds_ || ui.zoomed_ ? std::optional(ui.bounds_) : std::nullopt;
    const FrameBounds bounds = frame_bounds(st, ui.items_, set, options, area, area_ok, reduce);
    const Transform t{bounds.shown, area.Min, area.Max};
    std::vector<TracedLine> traced(lines.size());
    std::string hovered_name;
    if (area_ok) {
        traced = trace_lines(lines, bounds, st.kept_paths, t, reduce);
        plot_detail::DrawnPlot drawn =
            plot_detail::draw_plot(ui.items_, traced, options, bb, area, t, press.hovered,
                                   st.boxing ? std::optional(st.box_start) : std::nullopt);
        st.y_axis_width = drawn.y_axis_width;
        hovered_name = std::move(drawn.hovered_name);
    }
    std::vector<LoggedLine> logged;
    if (detail::state().log_enabled) {
        logged = logged_lines(lines, traced);
    }
    if (area_ok) {
        st.kept_paths.keep(lines, traced, t, reduce);
    }
    record_plot(id, bb, area, enabled, press.hovered, bounds.shown, std::move(ui.items_),
                std::move(logged));
    return {bb.Min, bb.Max, area.Min, area.Max, press.hovered, bounds.shown, hovered_name};
}

ImVec2 PlotRecord::to_screen(PlotPoint p) const {
    return Transform{bounds, area_min, area_max}.to_screen(p);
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
