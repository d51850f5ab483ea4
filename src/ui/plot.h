#pragma once

// Our plot widget for ImGui (no plot library is packaged here).
//
//   ui::PlotOptions options{.y_label = "Pixel Counts", .min_y_axis_width = 60};
//   options.navigation = ui::Navigation::none();
//   auto response = ui::plot("plot", options, [&](ui::PlotUi& p) {
//     p.set_bounds({x_min, x_max, y_min, y_max});
//     p.line({.name = "Trace 2", .color = rgb(13, 59, 102), .width = 1.5f, .points = points});
//     if (auto at = p.pointer()) p.vline("", at->x, grey, 0.7f);
//   });
//
// The widget keeps its view (bounds after pan and zoom) per id between frames. Bounds set in the
// build function win for that frame and become the remembered view; without them the view stays
// where navigation left it, and before any navigation (or after a double-click reset) the bounds
// include all items plus a margin. Items are drawn clipped to the plot area, everything inside the
// widget's rectangle. NaN and infinite values break lines and never reach the bounds.
//
// A line is drawn with at most four points per pixel column of the plot area (the first, lowest,
// highest and last of the points that fall into the column), which covers exactly the pixels the
// full line would, spikes of a single sample included; a dotted line puts its dots along that
// path. The automatic bounds use every point; the hover label measures the distance to the path
// drawn, which lies within a pixel column of every point it stands for. A line whose points carry a
// key (`Line::points_key`) keeps its path from one frame to the next while the bounds and the
// plot area stay the same, so that a long line that does not change is read only once. Under
// automatic bounds a line that runs one way in x (a series over time) is read once per frame
// even when its new points move the bounds.

#include "ui/color.h"

#include <imgui.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarmel::ui {

struct PlotPoint {
    double x = 0, y = 0;
    bool operator==(const PlotPoint&) const = default;
};

struct PlotBounds {
    double x_min = 0, x_max = 1, y_min = 0, y_max = 1;
    bool operator==(const PlotBounds&) const = default;
    // Finite with a positive span in both directions.
    bool valid() const;
};

struct Navigation {
    bool drag = true;                // pan with the primary button
    bool scroll = true;              // pan with the wheel (Shift: horizontally)
    bool zoom = true;                // Ctrl + wheel zooms around the pointer
    bool box_zoom = true;            // secondary-button drag selects the new bounds
    bool double_click_reset = true;  // back to automatic bounds
    static Navigation none() { return {false, false, false, false, false}; }
};

struct PlotOptions {
    std::string x_label{};
    std::string y_label{};
    float min_y_axis_width = 0;
    // Tick texts; empty: decimals from the grid step.
    std::function<std::string(double)> x_tick_format{};
    std::function<std::string(double)> y_tick_format{};
    Navigation navigation{};
    float margin_fraction = 0.05f;  // of automatic bounds, on each side
    ImVec2 size{0, 0};              // 0: the available width/height
    bool grid = true;
};

enum class LineStyle { Solid, Dotted };

// Points that the caller keeps as two queues of x and y values, paired from the front up to the
// shorter queue. The widget reads them where they lie, while `plot` runs, instead of a copy in
// every frame (a long history of samples); the item log keeps their count, their ends and the path
// drawn (`LoggedLine`).
struct QueueSeries {
    const std::deque<double>* x = nullptr;
    const std::deque<double>* y = nullptr;
};

// Points that the caller keeps as two arrays of x and y values, paired from the front up to the
// shorter array, and read where they lie, like the queues.
struct ArraySeries {
    std::span<const double> x{};
    std::span<const double> y{};
};

struct Line {
    std::string name{};  // shown by the hover label; empty: never named
    Color color{};
    float width = 1.5f;
    LineStyle style = LineStyle::Solid;
    float dot_spacing = 10.0f;        // pixels between dots of a dotted line
    std::optional<double> fill_to{};  // shade between the line and this level
    std::vector<PlotPoint> points{};
    QueueSeries series{};  // when both queues are given: the points, instead of `points`
    std::optional<ArraySeries> arrays{};  // when given: the points, instead of `points`
    // Nonzero: names the line's points within its plot. The caller gives other points another
    // key; the widget then reuses the screen path of a line with the same key from the previous
    // frame, as long as the bounds and the plot area are those it was traced for.
    std::uint64_t points_key = 0;
};

// A key for `Line::points_key` made from the points themselves (never 0): points that differ in
// any coordinate get another key, as far as a 64-bit hash can tell them apart, so that a line
// keeps its path for as long as its values stay, whatever changed them.
std::uint64_t points_content_key(std::span<const PlotPoint> points);

struct Polygon {
    std::string name{};
    std::vector<PlotPoint> corners{};  // convex
    Color fill{};
    Color stroke{};
    float stroke_width = 1.0f;
};

// A horizontal or vertical line across the whole plot area.
struct Rule {
    std::string name{};
    double value = 0;
    Color color{};
    float width = 1.0f;
    bool vertical = false;
};

struct PlotText {
    PlotPoint at{};
    std::string text{};
    float size = 13.0f;
    std::optional<Color> color{};  // none: the theme's text colour
};

// What a build function added in one frame, each kind in the order it was added.
struct PlotItems {
    std::vector<Line> lines;
    std::vector<Rule> rules;
    std::vector<Polygon> polygons;
    std::vector<PlotText> texts;
};

// What the item log keeps of a line. The caller's queues and arrays may change or be gone after
// the frame, and may hold millions of values: of their points it keeps the count, the ends and
// the path drawn, never a copy.
struct LoggedLine {
    Line line;  // as added, without the queues or arrays; `points` holds the points it held itself
    std::size_t count = 0;                 // of its points, wherever they lay
    std::optional<PlotPoint> first, last;  // its first and last points (none without points)
    // The screen path the frame drew it along, reduced to the area's pixel columns (a NaN point
    // breaks it); empty for a line without a stroke or a plot without room to draw.
    std::vector<ImVec2> path;
};

// The plot's record in the item log (`ItemRecord::plot`): the items the build function added,
// each kind in the order it was added, and where the frame drew them.
struct PlotRecord {
    std::vector<LoggedLine> lines;
    std::vector<Rule> rules;
    std::vector<Polygon> polygons;
    std::vector<PlotText> texts;
    PlotBounds bounds;          // shown
    ImVec2 area_min, area_max;  // the data area

    // Where the frame put a point on the screen, as it placed the lines' points.
    ImVec2 to_screen(PlotPoint p) const;
};

// What a build function sees of the plot in the frame being drawn.
class PlotUi {
  public:
    // Shows exactly these bounds in this frame (and remembers them as the view).
    void set_bounds(const PlotBounds& bounds);
    // Zooms the current bounds around `center` by `factor_x`, `factor_y` (above 1 zooms in).
    void zoom(double factor_x, double factor_y, PlotPoint center);

    void line(Line line);
    void hline(std::string name, double y, Color color, float width);
    void vline(std::string name, double x, Color color, float width);
    void polygon(Polygon polygon);
    // A text centred on `at`; the default colour is the theme's text colour.
    void text(PlotPoint at, std::string text, float size = 13.0f,
              std::optional<Color> color = std::nullopt);

    bool hovered() const { return hovered_; }
    // The pointer in plot coordinates while the plot is hovered.
    std::optional<PlotPoint> pointer() const;
    // The bounds as they stand at this point of the build.
    PlotBounds bounds() const { return bounds_; }

  private:
    friend PlotUi make_plot_ui(PlotBounds, bool, ImVec2, ImVec2, ImVec2);
    friend struct PlotResponse plot(std::string_view, const struct PlotOptions&,
                                    const std::function<void(PlotUi&)>&);
    PlotBounds bounds_;
    bool explicit_bounds_ = false;
    bool zoomed_ = false;
    bool hovered_ = false;
    ImVec2 area_min_, area_max_, mouse_;
    PlotItems items_;
};

struct PlotResponse {
    ImVec2 min, max;            // the widget's rectangle
    ImVec2 area_min, area_max;  // the data area inside it
    bool hovered = false;
    PlotBounds bounds;           // shown in this frame
    std::string hovered_item{};  // name in the hover label ("" when none)
};

PlotResponse plot(std::string_view id, const PlotOptions& options,
                  const std::function<void(PlotUi&)>& build);

// Tick text in exponent notation: the shortest mantissa that reads back to the value, "e", and the
// exponent without plus sign or leading zeros (65536 → "6.5536e4", 0.5 → "5e-1", 0 → "0e0").
std::string exponent_tick(double value);

// Forgets the remembered view of plot `id` (automatic bounds again).
void reset_plot_view(std::string_view id);

// All points of a line, wherever the line keeps them.
std::vector<PlotPoint> all_points(const Line& line);

// Whether lines are drawn reduced to their pixel columns (on by default). Only tests and
// benchmarks switch it off, to compare with the full drawing. Per ImGui context.
void set_line_reduction(bool enabled);
bool line_reduction();

// The reduction of one unbroken run of screen points, in place: of each stretch of consecutive
// points in the same pixel column it keeps the first, lowest, highest and last in their order.
// Points left of `left` count as one column, and so do points right of `right`. Returns the
// number of points kept at the front of `points`.
std::size_t reduce_to_columns(std::span<ImVec2> points, float left, float right);

}  // namespace tarmel::ui
