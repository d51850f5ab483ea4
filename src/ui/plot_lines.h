#pragma once

// Internal to the plot widget: the mapping between plot and screen coordinates, and the lines as
// the widget reads and draws them. A line's points are read at most once per frame: that one pass
// gives their extent (for automatic bounds), whether x never decreases (a series over time, which
// the hover label can search), and the screen path to draw, reduced to the area's pixel columns.
// A line with a key is not read again while its path still fits (`plot_kept.h`).

#include "ui/plot.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <vector>

namespace tarmel::ui::plot_detail {

inline bool finite(double v) {
    return std::isfinite(v);
}

// Two doubles worked on at once (one SSE register): the hot loops' x and y, or two lanes.
using DoublePair = double __attribute__((vector_size(16)));

// Screen coordinates are clamped to this distance around the area.
inline constexpr float kFarAway = 1e5f;

struct Transform {
    PlotBounds b;
    ImVec2 min, max;

    Transform(const PlotBounds& bounds, ImVec2 area_min, ImVec2 area_max)
        : b(bounds),
          min(area_min),
          max(area_max),
          x_span_(b.x_max - b.x_min),
          y_span_(b.y_max - b.y_min),
          width_(max.x - min.x),
          height_(max.y - min.y),
          x_lo_(min.x - kFarAway),
          x_hi_(max.x + kFarAway),
          y_lo_(min.y - kFarAway),
          y_hi_(max.y + kFarAway),
          origin_{b.x_min, b.y_min},
          spans_{x_span_, y_span_},
          start_{min.x, max.y},
          scale_{width_, -height_},
          lo_{x_lo_, y_lo_},
          hi_{x_hi_, y_hi_} {}

    float to_x(double x) const {
        const double t = (x - b.x_min) / x_span_;
        return static_cast<float>(std::clamp(min.x + t * width_, x_lo_, x_hi_));
    }
    float to_y(double y) const {
        const double t = (y - b.y_min) / y_span_;
        return static_cast<float>(std::clamp(max.y - t * height_, y_lo_, y_hi_));
    }
    // Both coordinates at once, each exactly as `to_x` and `to_y` give it (subtracting is adding
    // the negated product): the lines' hottest mapping, with one division instead of two.
    ImVec2 to_screen(PlotPoint p) const {
        const DoublePair t = (DoublePair{p.x, p.y} - origin_) / spans_;
        DoublePair s = start_ + t * scale_;
        s = s < lo_ ? lo_ : s;
        s = hi_ < s ? hi_ : s;
        return {static_cast<float>(s[0]), static_cast<float>(s[1])};
    }
    PlotPoint to_plot(ImVec2 s) const {
        return {b.x_min + (s.x - min.x) / static_cast<double>(max.x - min.x) * (b.x_max - b.x_min),
                b.y_min + (max.y - s.y) / static_cast<double>(max.y - min.y) * (b.y_max - b.y_min)};
    }

  private:
    // Worked out once, as the mapping would work them out for every point: the spans in double,
    // the area's sizes and reach in float (then widened).
    double x_span_, y_span_;
    double width_, height_;
    double x_lo_, x_hi_, y_lo_, y_hi_;
    DoublePair origin_, spans_, start_, scale_, lo_, hi_;
};

// Steps through the caller's two queues together, giving their pairs as points.
struct QueuePairs {
    std::deque<double>::const_iterator x, y;
    PlotPoint operator*() const { return {*x, *y}; }
    QueuePairs& operator++() {
        ++x, ++y;
        return *this;
    }
    QueuePairs& operator+=(std::ptrdiff_t n) {
        x += n, y += n;
        return *this;
    }
};

// Steps through the caller's two arrays together, giving their pairs as points.
struct ArrayPairs {
    const double* x;
    const double* y;
    PlotPoint operator*() const { return {*x, *y}; }
    ArrayPairs& operator++() {
        ++x, ++y;
        return *this;
    }
    ArrayPairs& operator+=(std::ptrdiff_t n) {
        x += n, y += n;
        return *this;
    }
};

// A line's points, from its own vector, the caller's two queues or the caller's two arrays.
class PointReader {
  public:
    explicit PointReader(const Line& line)
        : line_(line),
          storage_(line.arrays                                            ? Storage::Arrays
                   : line.series.x != nullptr && line.series.y != nullptr ? Storage::Queues
                                                                          : Storage::Points) {}

    std::size_t size() const {
        if (storage_ == Storage::Arrays) {
            return std::min(line_.arrays->x.size(), line_.arrays->y.size());
        }
        if (storage_ == Storage::Queues) {
            return std::min(line_.series.x->size(), line_.series.y->size());
        }
        return line_.points.size();
    }
    // Calls f(first, n) with an iterator over the n points (`*it` a PlotPoint, `++it`, `it += k`),
    // so that the loops over long lines are compiled for each kind of storage.
    template <class F>
    decltype(auto) visit(F&& f) const {
        if (storage_ == Storage::Arrays) {
            return f(ArrayPairs{line_.arrays->x.data(), line_.arrays->y.data()}, size());
        }
        if (storage_ == Storage::Points) {
            return f(line_.points.data(), line_.points.size());
        }
        return f(QueuePairs{line_.series.x->begin(), line_.series.y->begin()}, size());
    }
    // Calls f(x, y, base, n) for runs of points in plain arrays: point base + k of the line is
    // (x[k], y[k]) for k < n. The runs cover the line in order. The caller's arrays are handed
    // over as they are; other points are copied into buffers small enough to stay in the cache
    // while the caller's loop reads them, and a copy out of a queue goes block by block.
    template <class F>
    void visit_arrays(F&& f) const {
        const std::size_t n = size();
        if (storage_ == Storage::Arrays) {
            if (n > 0) {
                f(line_.arrays->x.data(), line_.arrays->y.data(), std::size_t{0}, n);
            }
            return;
        }
        constexpr std::size_t kRun = 512;
        double xs[kRun], ys[kRun];
        if (storage_ == Storage::Points) {
            for (std::size_t done = 0; done < n;) {
                const std::size_t run = std::min(kRun, n - done);
                for (std::size_t k = 0; k < run; ++k) {
                    xs[k] = line_.points[done + k].x;
                    ys[k] = line_.points[done + k].y;
                }
                f(xs, ys, done, run);
                done += run;
            }
            return;
        }
        auto x = line_.series.x->begin();
        auto y = line_.series.y->begin();
        for (std::size_t done = 0; done < n;) {
            const auto run = static_cast<std::ptrdiff_t>(std::min(kRun, n - done));
            std::copy(x, x + run, xs);
            std::copy(y, y + run, ys);
            f(xs, ys, done, static_cast<std::size_t>(run));
            done += static_cast<std::size_t>(run);
            x += run;
            y += run;
        }
    }
    PlotPoint at(std::size_t i) const {
        if (storage_ == Storage::Arrays) {
            return {line_.arrays->x[i], line_.arrays->y[i]};
        }
        if (storage_ == Storage::Queues) {
            return {(*line_.series.x)[i], (*line_.series.y)[i]};
        }
        return line_.points[i];
    }
    // The first index whose x is not below `x`, for points whose x never decreases.
    std::size_t lower_bound_x(double x) const;
    // All points in one vector (the rarely used filled drawing, the item log).
    std::vector<PlotPoint> copy() const;

  private:
    enum class Storage { Points, Queues, Arrays };
    const Line& line_;
    Storage storage_;
};

// The smallest rectangle around some points.
struct Extent {
    double x0 = std::numeric_limits<double>::infinity();
    double x1 = -std::numeric_limits<double>::infinity();
    double y0 = std::numeric_limits<double>::infinity();
    double y1 = -std::numeric_limits<double>::infinity();
    // Takes the point when both coordinates are finite.
    void take(double x, double y) {
        if (finite(x) && finite(y)) {
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    void take(const Extent& e) {
        x0 = std::min(x0, e.x0);
        x1 = std::max(x1, e.x1);
        y0 = std::min(y0, e.y0);
        y1 = std::max(y1, e.y1);
    }
};

// The extent of a line's finite points.
Extent point_extent(const PointReader& points);

// A line ready to be drawn.
struct TracedLine {
    std::vector<ImVec2> path;  // screen points; a NaN point separates unbroken runs
    bool ascending = false;    // every point finite and x never decreasing
    Extent extent;             // of the finite points
    bool traced = false;
};

// Reads the line once: its extent, whether it ascends, and its screen path for `t`. With
// `reduce`, a line with more points than the area has pixel columns keeps, of each stretch of
// consecutive points in one column, the first, lowest, highest and last.
TracedLine trace_line(const PointReader& points, const Transform& t, bool reduce);

// A line read for the x range and width of a plot area, before its y range is known: which
// points its path keeps does not depend on the y range, so they are kept in plot coordinates
// and placed on the screen once it is known, without reading the line again.
struct ReducedLine {
    std::vector<PlotPoint> kept;  // a NaN point separates unbroken runs
    bool ascending = false;
    Extent extent;
};

// Reads the line once, as `trace_line` does, for the x range and the width of `t`.
ReducedLine reduce_line(const PointReader& points, const Transform& t, bool reduce);

// What `reduce_line` gives with reduction, found with every point taken on its own, as the
// faster reading of a series over time must find it.
ReducedLine reduce_line_point_by_point(const PointReader& points, const Transform& t);

// The line for `t`: what `trace_line` gives for a `t` with the x range and the width that the
// line was reduced for.
TracedLine place_line(const ReducedLine& line, const Transform& t);

// Draws the path's segments each on its own: dense data turns back on itself within a pixel,
// where joined segments would lose their width. Each segment comes out exactly as ImGui's
// AddPolyline draws a path of two points, but they are written in batches.
void draw_path(ImDrawList* dl, const std::vector<ImVec2>& path, ImU32 col, float width);

}  // namespace tarmel::ui::plot_detail
