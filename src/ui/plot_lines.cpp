#include "ui/plot_lines.h"

#include <imgui_internal.h>

#include <cstring>
#include <optional>

namespace tarmel::ui {

namespace plot_detail {

namespace {

// Screen columns beyond the area's edges by more than this share one column: their strokes
// cannot reach into it.
constexpr float kColumnReach = 4;

// Where a point lands among the pixel columns: its screen x = x * scale + offset, counted from
// the first shared column and clamped to [0, last] (so that truncation is the floor).
struct Columns {
    double scale, offset, last;
    // The clamped screen x of plot x; its truncation is the column. For finite `scale` and
    // `offset` it never decreases (or never increases) as x grows.
    double at(double x) const { return std::min(std::max(x * scale + offset, 0.0), last); }
};

// The indices of a stretch of consecutive points in one pixel column that the reduction keeps:
// the first, lowest, highest and last, in their order and each once. The path through these
// covers the column from its lowest to its highest point and leaves it where the full path does.
template <class Keep>
[[gnu::noinline]] void keep_column(std::size_t first, std::size_t low, std::size_t high,
                                   std::size_t last, Keep& keep) {
    const std::size_t mid1 = std::min(low, high), mid2 = std::max(low, high);
    keep(first);
    if (mid1 != first) {
        keep(mid1);
    }
    if (mid2 != mid1) {
        keep(mid2);
    }
    if (last != mid2) {
        keep(last);
    }
}

// Branch-free choice between two indices (a compiler may turn the conditional into a jump,
// which random data mispredicts half the time).
inline std::size_t pick(bool take, std::size_t yes, std::size_t no) {
    const std::size_t mask = -static_cast<std::size_t>(take);
    return (yes & mask) | (no & ~mask);
}

// One pass over the points: whether every point is finite and x never decreases, the y extent
// of the finite points (and their x extent while that holds), and the column reduction.
// `keep(i)` receives the indices kept, `end_run()` every break of the line at a point that is
// not finite. This is the widget's hottest loop, once per point of every long line in every
// frame: `take` is fed from plain arrays and follows only indices and heights, without jumps for
// the extremes (within a column of noisy data they change at random).
template <class Keep, class EndRun>
struct Reducer {
    const Columns* columns;
    Keep* keep;
    EndRun* end_run;
    double y0 = std::numeric_limits<double>::infinity();
    double y1 = -std::numeric_limits<double>::infinity();
    double first_x = std::numeric_limits<double>::infinity();
    double prev_x = -std::numeric_limits<double>::infinity();
    bool rising = true;
    bool open = false;
    int column = 0;
    std::size_t first = 0, low = 0, high = 0, last = 0;
    double low_y = 0, high_y = 0;

    void close() {
        if (!open) {
            return;
        }
        open = false;
        y0 = std::min(y0, low_y);
        y1 = std::max(y1, high_y);
        keep_column(first, low, high, last, *keep);
    }

    [[gnu::always_inline]] inline void take(std::size_t i, double x, double y) {
        if (!finite(x) || !finite(y)) [[unlikely]] {
            close();
            (*end_run)();
            rising = false;
            return;
        }
        rising = rising & (prev_x <= x);
        first_x = prev_x == -std::numeric_limits<double>::infinity() ? x : first_x;
        prev_x = x;
        const int c = static_cast<int>(columns->at(x));
        if (open && c == column) {
            low = pick(y < low_y, i, low);
            high = pick(y > high_y, i, high);
            low_y = std::min(low_y, y);
            high_y = std::max(high_y, y);
            last = i;
            return;
        }
        close();
        open = true;
        column = c;
        first = low = high = last = i;
        low_y = high_y = y;
    }

    // Whether point k is in the open column, for x[k] anywhere (a NaN is in none).
    bool in_column(const double* x, std::size_t k) const {
        const double sx = columns->at(x[k]);
        return static_cast<double>(column) <= sx && sx < static_cast<double>(column) + 1;
    }

    // Where the run of points from k that stays in the open column ends, if x never decreases
    // from k on: k when point k is not in it, else the first index after k that is not (or n).
    // The column is probed at `guess` (the length of the last run) first, then in steps that
    // double and by halving. Points whose x decreases may end it anywhere: `take_run` sees them.
    std::size_t run_end(const double* x, std::size_t k, std::size_t n, std::size_t guess) const {
        if (!in_column(x, k)) {
            return k;
        }
        std::size_t in = k, out = n;  // in the column, and beyond it (or the end)
        const std::size_t probe = std::min(k + std::max(guess, std::size_t{1}), n) - 1;
        if (probe > in) {
            (in_column(x, probe) ? in : out) = probe;
        }
        if (out == n) {
            std::size_t step = 1;
            while (in + step < n && in_column(x, in + step)) {
                in += step;
                step *= 2;
            }
            out = std::min(in + step, n);
        } else {
            std::size_t step = 1;
            while (step < out - in && !in_column(x, out - step)) {
                out -= step;
                step *= 2;
            }
            in = step < out - in ? out - step : in;
        }
        while (out - in > 1) {
            const std::size_t mid = in + (out - in) / 2;
            (in_column(x, mid) ? in : out) = mid;
        }
        return out;
    }

    enum class Run { Taken, NotFinite, Descends };

    // Takes the points k to end - 1, all in the open column if their x never decreases, as
    // `take` would take them one by one, in a tight pass over the heights without the column of
    // each point: whether x never decreases over them, and whether every y is finite (a y that
    // is not makes the sum of y - y NaN), are checked on the way. The x of the points is then
    // finite too: it lies between those of points k and end - 1, in the column, which are
    // checked. Two lanes take every other point; the lower (higher) of their heights wins, the
    // earlier index on a tie, as the first lowest (highest) point does in `take`. Takes nothing
    // unless every point is finite and x never decreases, and then tells which did not hold.
    Run take_run(const double* x, const double* y, std::size_t base, std::size_t k,
                 std::size_t end) {
        using Index = std::int64_t __attribute__((vector_size(16)));
        if (!finite(x[k]) || !finite(x[end - 1])) {
            return Run::NotFinite;
        }
        // The first point on its own, so that every pair after it has a point before it.
        std::size_t lo_i = pick(y[k] < low_y, base + k, low),
                    hi_i = pick(y[k] > high_y, base + k, high);
        double lo_y = std::min(low_y, y[k]), hi_y = std::max(high_y, y[k]);
        DoublePair lo = {lo_y, lo_y}, hi = {hi_y, hi_y};
        Index lo_at = {static_cast<std::int64_t>(lo_i), static_cast<std::int64_t>(lo_i)};
        Index hi_at = {static_cast<std::int64_t>(hi_i), static_cast<std::int64_t>(hi_i)};
        Index at = {static_cast<std::int64_t>(base + k + 1),
                    static_cast<std::int64_t>(base + k + 2)};
        DoublePair nan_sum = {y[k] - y[k], 0.0};
        Index rises = {-1, -1};  // all bits set: true
        std::size_t i = k + 1;
        for (; i + 2 <= end; i += 2) {
            DoublePair px, py, before;
            std::memcpy(&px, x + i, sizeof px);
            std::memcpy(&before, x + i - 1, sizeof before);
            std::memcpy(&py, y + i, sizeof py);
            rises &= before <= px;
            nan_sum += py - py;
            const auto lower = py < lo;
            const auto higher = py > hi;
            lo = lower ? py : lo;
            lo_at = lower ? at : lo_at;
            hi = higher ? py : hi;
            hi_at = higher ? at : hi_at;
            at += 2;
        }
        if (!(rises[0] && rises[1]) || (i < end && !(x[i - 1] <= x[i]))) {
            // A NaN x fails the comparison as well, but only a descent should end the runs.
            for (std::size_t j = k + 1; j < end; ++j) {
                if (x[j] < x[j - 1]) {
                    return Run::Descends;
                }
            }
            return Run::NotFinite;
        }
        const double tail = i < end ? y[i] - y[i] : 0.0;
        if (!(nan_sum[0] + nan_sum[1] + tail == 0.0)) {
            return Run::NotFinite;
        }
        const bool lo1 = lo[1] < lo[0] || (lo[1] == lo[0] && lo_at[1] < lo_at[0]);
        const bool hi1 = hi[1] > hi[0] || (hi[1] == hi[0] && hi_at[1] < hi_at[0]);
        low_y = lo[lo1 ? 1 : 0];
        low = static_cast<std::size_t>(lo_at[lo1 ? 1 : 0]);
        high_y = hi[hi1 ? 1 : 0];
        high = static_cast<std::size_t>(hi_at[hi1 ? 1 : 0]);
        if (i < end) {
            low = pick(y[i] < low_y, base + i, low);
            high = pick(y[i] > high_y, base + i, high);
            low_y = std::min(low_y, y[i]);
            high_y = std::max(high_y, y[i]);
        }
        rising = rising & (prev_x <= x[k]);
        prev_x = x[end - 1];
        last = base + end - 1;
        return Run::Taken;
    }

    // Closes the last column; gives whether the line rises, and its extent (x only when it
    // rises: then its first and last point; else `x_known` is false).
    bool finish(Extent& extent, bool& x_known) {
        close();
        extent.y0 = y0;
        extent.y1 = y1;
        x_known = rising;
        if (rising && prev_x != -std::numeric_limits<double>::infinity()) {
            extent.x0 = first_x;
            extent.x1 = prev_x;
        }
        return rising;
    }
};

// Feeds the reducer from runs of the line's points in plain arrays. With `by_runs`, the points
// that follow a column's first point in a series over time are taken a column at a time
// (`run_end`, `take_run`); any run with a point that is not finite goes point by point, and so
// does the rest of a line once its x decreases.
template <class Keep, class EndRun>
bool reduce_points(const PointReader& points, const Columns& columns, Extent& extent, bool& x_known,
                   Keep& keep, EndRun& end_run, bool by_runs) {
    using R = Reducer<Keep, EndRun>;
    R r{&columns, &keep, &end_run};
    bool runs = by_runs && finite(columns.scale) && finite(columns.offset);
    std::size_t guess = 1;
    points.visit_arrays([&](const double* x, const double* y, std::size_t base, std::size_t n) {
        // A local copy, so that the loop's state stays in registers.
        R local = r;
        std::size_t k = 0;
        if (!runs) {
            for (; k < n; ++k) {
                local.take(base + k, x[k], y[k]);
            }
        }
        while (k < n) {
            if (runs && local.open) {
                const std::size_t end = local.run_end(x, k, n, guess);
                if (end > k) {
                    const typename R::Run run = local.take_run(x, y, base, k, end);
                    if (run == R::Run::Taken) {
                        guess = end - k;
                        k = end;
                        continue;
                    }
                    runs = run != R::Run::Descends;
                    for (; k < end; ++k) {
                        local.take(base + k, x[k], y[k]);
                    }
                    continue;
                }
            }
            local.take(base + k, x[k], y[k]);
            ++k;
        }
        r = local;
    });
    return r.finish(extent, x_known);
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

}  // namespace

std::size_t PointReader::lower_bound_x(double x) const {
    if (storage_ == Storage::Points) {
        const auto it = std::lower_bound(line_.points.begin(), line_.points.end(), x,
                                         [](const PlotPoint& p, double v) { return p.x < v; });
        return static_cast<std::size_t>(it - line_.points.begin());
    }
    auto search = [&](auto begin) {
        const auto it = std::lower_bound(begin, begin + static_cast<std::ptrdiff_t>(size()), x);
        return static_cast<std::size_t>(it - begin);
    };
    return storage_ == Storage::Arrays ? search(line_.arrays->x.begin())
                                       : search(line_.series.x->begin());
}

std::vector<PlotPoint> PointReader::copy() const {
    if (storage_ == Storage::Points) {
        return line_.points;
    }
    return visit([](auto it, std::size_t n) {
        std::vector<PlotPoint> out;
        out.reserve(n);
        for (std::size_t i = 0; i < n; ++i, ++it) {
            out.push_back(*it);
        }
        return out;
    });
}

Extent point_extent(const PointReader& points) {
    // Two points at a time, without jumps, on plain arrays: a point that is not finite takes
    // part as NaN, which loses every comparison and so changes nothing, as `Extent::take` leaves
    // it out.
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kMax = std::numeric_limits<double>::max();
    struct Lanes {
        DoublePair x0, x1, y0, y1;
        void take(DoublePair x, DoublePair y) {
            const DoublePair nan = {kNaN, kNaN}, max = {kMax, kMax};
            const auto finite = (x <= max) & (-max <= x) & (y <= max) & (-max <= y);
            const DoublePair px = finite ? x : nan, py = finite ? y : nan;
            x0 = px < x0 ? px : x0;
            x1 = x1 < px ? px : x1;
            y0 = py < y0 ? py : y0;
            y1 = y1 < py ? py : y1;
        }
    };
    Lanes all{{kInf, kInf}, {-kInf, -kInf}, {kInf, kInf}, {-kInf, -kInf}};
    points.visit_arrays([&](const double* x, const double* y, std::size_t, std::size_t n) {
        // A local copy, so that the loop's state stays in registers.
        Lanes lanes = all;
        std::size_t k = 0;
        for (; k + 2 <= n; k += 2) {
            DoublePair px, py;
            std::memcpy(&px, x + k, sizeof px);
            std::memcpy(&py, y + k, sizeof py);
            lanes.take(px, py);
        }
        if (k < n) {
            lanes.take(DoublePair{x[k], kNaN}, DoublePair{y[k], kNaN});
        }
        all = lanes;
    });
    Extent e;
    for (int lane = 0; lane < 2; ++lane) {
        e.take(Extent{all.x0[lane], all.x1[lane], all.y0[lane], all.y1[lane]});
    }
    return e;
}

namespace {

// A break in a path, once after each unbroken run.
template <class Point>
void end_run(std::vector<Point>& out) {
    if (!out.empty() && !std::isnan(out.back().x)) {
        out.push_back(Point{std::numeric_limits<decltype(Point::x)>::quiet_NaN(),
                            std::numeric_limits<decltype(Point::y)>::quiet_NaN()});
    }
}

// Reads the line once: its extent and whether it ascends, and into `out` the points its path
// keeps, as `place` gives them, with a NaN point after each unbroken run. Which points are kept
// depends on the x range and the width of `t` alone.
template <class Point, class Place>
void read_line(const PointReader& points, const Transform& t, bool reduce, bool& ascending,
               Extent& extent, std::vector<Point>& out, const Place& place, bool by_runs = true) {
    const float width = t.max.x - t.min.x;
    if (!reduce || static_cast<float>(points.size()) <= width) {
        // Every point kept: a path as long as the line.
        extent = point_extent(points);
        out.reserve(points.size());
        ascending = points.visit([&](auto it, std::size_t n) {
            bool rising = true;
            double prev_x = -std::numeric_limits<double>::infinity();
            for (std::size_t i = 0; i < n; ++i, ++it) {
                const PlotPoint p = *it;
                if (!finite(p.x) || !finite(p.y)) {
                    end_run(out);
                    rising = false;
                    continue;
                }
                rising = rising && prev_x <= p.x;
                prev_x = p.x;
                out.push_back(place(p));
            }
            return rising;
        });
        return;
    }
    const double first = std::floor(t.min.x) - kColumnReach;
    const double scale = static_cast<double>(width) / (t.b.x_max - t.b.x_min);
    const Columns columns{scale, t.min.x - t.b.x_min * scale - first,
                          std::floor(t.max.x) + kColumnReach - first};
    out.reserve(static_cast<std::size_t>(width) * 4 + 64);
    auto keep = [&](std::size_t i) { out.push_back(place(points.at(i))); };
    auto end = [&] { end_run(out); };
    bool x_known = false;
    // Taking a column at a time pays where columns hold many points (long histories), not where
    // they hold two or three (a spectrum across the area).
    constexpr float kRunsFrom = 8;  // points a column, on average
    const bool runs = by_runs && static_cast<float>(points.size()) >= kRunsFrom * width;
    ascending = reduce_points(points, columns, extent, x_known, keep, end, runs);
    if (!x_known) {
        // Rare: a long line that is no series over time needs a second look for its x extent.
        const Extent all = point_extent(points);
        extent.x0 = all.x0;
        extent.x1 = all.x1;
    }
}

}  // namespace

TracedLine trace_line(const PointReader& points, const Transform& t, bool reduce) {
    TracedLine line;
    line.traced = true;
    read_line(points, t, reduce, line.ascending, line.extent, line.path,
              [&](PlotPoint p) { return t.to_screen(p); });
    return line;
}

ReducedLine reduce_line(const PointReader& points, const Transform& t, bool reduce) {
    ReducedLine line;
    read_line(points, t, reduce, line.ascending, line.extent, line.kept,
              [](PlotPoint p) { return p; });
    return line;
}

ReducedLine reduce_line_point_by_point(const PointReader& points, const Transform& t) {
    ReducedLine line;
    read_line(
        points, t, true, line.ascending, line.extent, line.kept, [](PlotPoint p) { return p; },
        false);
    return line;
}

TracedLine place_line(const ReducedLine& reduced, const Transform& t) {
    TracedLine line;
    line.traced = true;
    line.ascending = reduced.ascending;
    line.extent = reduced.extent;
    line.path.reserve(reduced.kept.size());
    for (const PlotPoint& p : reduced.kept) {
        line.path.push_back(std::isnan(p.x) ? ImVec2(kNaN, kNaN) : t.to_screen(p));
    }
    return line;
}

namespace {

// The unit normal of the segment from a to b, as ImGui takes it at the segment's start, and the
// same normal as ImGui fixes it for the end point (its length's square inverted, capped).
struct Normals {
    float sx, sy, ex, ey;
};
inline Normals segment_normals(ImVec2 a, ImVec2 b) {
    float dx = b.x - a.x, dy = b.y - a.y;
    // Multiplying by one where ImGui leaves a value alone changes no bit, and spares a branch.
    const float d2 = dx * dx + dy * dy;
    const float inv = d2 > 0.0f ? ImRsqrt(d2) : 1.0f;
    dx *= inv;
    dy *= inv;
    const float e2 = dy * dy + dx * dx;
    const float inv2 = e2 > 0.000001f ? std::min(1.0f / e2, 100.0f) : 1.0f;
    return {dy, -dx, dy * inv2, -dx * inv2};
}

// The segments of a path, each as ImGui's AddPolyline writes a path of two points, written in
// batches of `Writer::kVertices` vertices and `Writer::kIndices` indices a segment, each batch
// within what 16-bit indices reach.
template <class Writer>
void write_segments(ImDrawList* dl, const std::vector<ImVec2>& path, const Writer& writer) {
    auto drawn = [&](std::size_t i) {
        return !std::isnan(path[i - 1].x) && !std::isnan(path[i].x);
    };
    constexpr std::size_t kBatch = 60000 / Writer::kVertices;
    // The normals of a few segments are found before their vertices are written: the square
    // roots and divisions of neighbouring segments then overlap instead of each waiting for the
    // one before.
    constexpr std::size_t kChunk = 64;
    Normals normals[kChunk];
    std::size_t i = 1;
    while (i < path.size()) {
        std::size_t count = 0;
        std::size_t end = i;
        for (; end < path.size() && count < kBatch; ++end) {
            count += drawn(end);
        }
        if (count == 0) {
            break;
        }
        dl->PrimReserve(static_cast<int>(count * Writer::kIndices),
                        static_cast<int>(count * Writer::kVertices));
        ImDrawVert* v = dl->_VtxWritePtr;
        ImDrawIdx* ix = dl->_IdxWritePtr;
        unsigned int idx = dl->_VtxCurrentIdx;
        while (i < end) {
            const std::size_t stop = std::min(end, i + kChunk);
            for (std::size_t k = i; k < stop; ++k) {
                normals[k - i] = segment_normals(path[k - 1], path[k]);
            }
            for (std::size_t k = i; k < stop; ++k) {
                if (!drawn(k)) {
                    continue;
                }
                writer(path[k - 1], path[k], normals[k - i], v, ix, idx);
                v += Writer::kVertices;
                ix += Writer::kIndices;
                idx += Writer::kVertices;
            }
            i = stop;
        }
        dl->_VtxWritePtr = v;
        dl->_IdxWritePtr = ix;
        dl->_VtxCurrentIdx = idx;
    }
}

// A line of a whole number of pixels, from the atlas's baked line texture: two vertices an end.
struct TexturedSegment {
    static constexpr std::size_t kVertices = 4, kIndices = 6;
    ImVec2 uv0, uv1;
    float half;  // half the thickness and the fringe
    ImU32 col;
    void operator()(ImVec2 a, ImVec2 b, const Normals& n, ImDrawVert* v, ImDrawIdx* ix,
                    unsigned int idx) const {
        const float sx = n.sx * half, sy = n.sy * half, ex = n.ex * half, ey = n.ey * half;
        v[0] = {ImVec2(a.x + sx, a.y + sy), uv0, col};
        v[1] = {ImVec2(a.x - sx, a.y - sy), uv1, col};
        v[2] = {ImVec2(b.x + ex, b.y + ey), uv0, col};
        v[3] = {ImVec2(b.x - ex, b.y - ey), uv1, col};
        const auto i1 = static_cast<ImDrawIdx>(idx), i2 = static_cast<ImDrawIdx>(idx + 2);
        ix[0] = i2, ix[1] = i1, ix[2] = static_cast<ImDrawIdx>(i1 + 1);
        ix[3] = static_cast<ImDrawIdx>(i2 + 1), ix[4] = static_cast<ImDrawIdx>(i1 + 1), ix[5] = i2;
    }
};

// A line of any other thickness: a solid core between two fringes that fade to transparent,
// four vertices an end.
struct FringedSegment {
    static constexpr std::size_t kVertices = 8, kIndices = 18;
    ImVec2 uv;
    float inner, outer;  // half the core, and that plus the fringe
    ImU32 col, col_trans;
    void operator()(ImVec2 a, ImVec2 b, const Normals& n, ImDrawVert* v, ImDrawIdx* ix,
                    unsigned int idx) const {
        v[0] = {ImVec2(a.x + n.sx * outer, a.y + n.sy * outer), uv, col_trans};
        v[1] = {ImVec2(a.x + n.sx * inner, a.y + n.sy * inner), uv, col};
        v[2] = {ImVec2(a.x - n.sx * inner, a.y - n.sy * inner), uv, col};
        v[3] = {ImVec2(a.x - n.sx * outer, a.y - n.sy * outer), uv, col_trans};
        const float oex = n.ex * outer, oey = n.ey * outer, iex = n.ex * inner, iey = n.ey * inner;
        v[4] = {ImVec2(b.x + oex, b.y + oey), uv, col_trans};
        v[5] = {ImVec2(b.x + iex, b.y + iey), uv, col};
        v[6] = {ImVec2(b.x - iex, b.y - iey), uv, col};
        v[7] = {ImVec2(b.x - oex, b.y - oey), uv, col_trans};
        // The core, then the fringe on each side, in ImGui's order.
        const auto a0 = static_cast<ImDrawIdx>(idx), a1 = static_cast<ImDrawIdx>(idx + 1),
                   a2 = static_cast<ImDrawIdx>(idx + 2), a3 = static_cast<ImDrawIdx>(idx + 3),
                   b0 = static_cast<ImDrawIdx>(idx + 4), b1 = static_cast<ImDrawIdx>(idx + 5),
                   b2 = static_cast<ImDrawIdx>(idx + 6), b3 = static_cast<ImDrawIdx>(idx + 7);
        ix[0] = b1, ix[1] = a1, ix[2] = a2, ix[3] = a2, ix[4] = b2, ix[5] = b1;
        ix[6] = b1, ix[7] = a1, ix[8] = a0, ix[9] = a0, ix[10] = b0, ix[11] = b1;
        ix[12] = b2, ix[13] = a2, ix[14] = a3, ix[15] = a3, ix[16] = b3, ix[17] = b2;
    }
};

}  // namespace

void draw_path(ImDrawList* dl, const std::vector<ImVec2>& path, ImU32 col, float width) {
    // Each segment is written as ImGui's own AddPolyline writes a path of two points, but all of
    // them in one go, which costs a fraction of one AddPolyline call per segment: lines of a
    // whole number of pixels from the atlas's baked line texture, others with a solid core and
    // fading fringes.
    const bool antialiased = (dl->Flags & ImDrawListFlags_AntiAliasedLines) != 0;
    const float fringe = dl->_FringeScale;
    const float thickness = std::max(width, 1.0f);
    const int whole = static_cast<int>(thickness);
    const bool textured = antialiased && (dl->Flags & ImDrawListFlags_AntiAliasedLinesUseTex) &&
                          whole < IM_DRAWLIST_TEX_LINES_WIDTH_MAX &&
                          thickness - static_cast<float>(whole) <= 0.00001f && fringe == 1.0f;
    if (textured) {
        const ImVec4 uvs = dl->_Data->TexUvLines[whole];
        write_segments(dl, path,
                       TexturedSegment{ImVec2(uvs.x, uvs.y), ImVec2(uvs.z, uvs.w),
                                       thickness * 0.5f + 1.0f, col});
        return;
    }
    if (antialiased && width > fringe) {
        const float inner = (thickness - fringe) * 0.5f;
        write_segments(dl, path,
                       FringedSegment{dl->_Data->TexUvWhitePixel, inner, inner + fringe, col,
                                      col & ~IM_COL32_A_MASK});
        return;
    }
    // Without anti-aliasing, or thin lines without the baked texture: settings the program never
    // uses, left to ImGui.
    for (std::size_t i = 1; i < path.size(); ++i) {
        if (!std::isnan(path[i - 1].x) && !std::isnan(path[i].x)) {
            dl->AddPolyline(&path[i - 1], 2, col, 0, width);
        }
    }
}

}  // namespace plot_detail

std::size_t reduce_to_columns(std::span<ImVec2> points, float left, float right) {
    const double first = std::floor(left) - plot_detail::kColumnReach;
    const plot_detail::Columns columns{1.0, -first,
                                       std::floor(right) + plot_detail::kColumnReach - first};
    // A kept point is read just before it is written, at or behind its own place.
    std::size_t kept = 0;
    plot_detail::Extent extent;
    auto keep = [&](std::size_t i) { points[kept++] = points[i]; };
    auto end_run = [] {};
    plot_detail::Reducer<decltype(keep), decltype(end_run)> r{&columns, &keep, &end_run};
    for (std::size_t i = 0; i < points.size(); ++i) {
        r.take(i, points[i].x, points[i].y);
    }
    bool x_known = false;
    r.finish(extent, x_known);
    return kept;
}

}  // namespace tarmel::ui
