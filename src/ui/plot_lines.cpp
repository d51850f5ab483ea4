#include "ui/plot_lines.h"

#include <imgui_internal.h>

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
        const double sx =
            std::min(std::max(x * columns->scale + columns->offset, 0.0), columns->last);
        const int c = static_cast<int>(sx);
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

// Feeds the reducer from runs of the line's points in plain arrays.
template <class Keep, class EndRun>
bool reduce_points(const PointReader& points, const Columns& columns, Extent& extent, bool& x_known,
                   Keep& keep, EndRun& end_run) {
    Reducer<Keep, EndRun> r{&columns, &keep, &end_run};
    points.visit_arrays([&](const double* x, const double* y, std::size_t base, std::size_t n) {
        // A local copy, so that the loop's state stays in registers.
        Reducer<Keep, EndRun> local = r;
        for (std::size_t k = 0; k < n; ++k) {
            local.take(base + k, x[k], y[k]);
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

PlotPoint PointReader::at(std::size_t i) const {
    if (storage_ == Storage::Arrays) {
        return {line_.arrays->x[i], line_.arrays->y[i]};
    }
    if (storage_ == Storage::Queues) {
        return {(*line_.series.x)[i], (*line_.series.y)[i]};
    }
    return line_.points[i];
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
    Extent e;
    points.visit([&](auto it, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i, ++it) {
            const PlotPoint p = *it;
            e.take(p.x, p.y);
        }
    });
    return e;
}

TracedLine trace_line(const PointReader& points, const Transform& t, bool reduce) {
    TracedLine line;
    line.traced = true;
    const float width = t.max.x - t.min.x;
    if (!reduce || static_cast<float>(points.size()) <= width) {
        // Every point kept: a path as long as the line.
        line.extent = point_extent(points);
        line.path.reserve(points.size());
        line.ascending = points.visit([&](auto it, std::size_t n) {
            bool rising = true;
            double prev_x = -std::numeric_limits<double>::infinity();
            for (std::size_t i = 0; i < n; ++i, ++it) {
                const PlotPoint p = *it;
                if (!finite(p.x) || !finite(p.y)) {
                    if (!line.path.empty() && !std::isnan(line.path.back().x)) {
                        line.path.push_back(ImVec2(kNaN, kNaN));
                    }
                    rising = false;
                    continue;
                }
                rising = rising && prev_x <= p.x;
                prev_x = p.x;
                line.path.push_back(t.to_screen(p));
            }
            return rising;
        });
        return line;
    }
    const double first = std::floor(t.min.x) - kColumnReach;
    const double scale = static_cast<double>(width) / (t.b.x_max - t.b.x_min);
    const Columns columns{scale, t.min.x - t.b.x_min * scale - first,
                          std::floor(t.max.x) + kColumnReach - first};
    line.path.reserve(static_cast<std::size_t>(width) * 4 + 64);
    auto keep = [&](std::size_t i) { line.path.push_back(t.to_screen(points.at(i))); };
    auto end_run = [&] {
        if (!line.path.empty() && !std::isnan(line.path.back().x)) {
            line.path.push_back(ImVec2(kNaN, kNaN));
        }
    };
    bool x_known = false;
    line.ascending = reduce_points(points, columns, line.extent, x_known, keep, end_run);
    if (!x_known) {
        // Rare: a long line that is no series over time needs a second look for its x extent.
        const Extent all = point_extent(points);
        line.extent.x0 = all.x0;
        line.extent.x1 = all.x1;
    }
    return line;
}

void draw_path(ImDrawList* dl, const std::vector<ImVec2>& path, ImU32 col, float width) {
    // Lines of a whole number of pixels are drawn from the atlas's baked line texture, as
    // ImGui's own AddPolyline draws them; here the quads of all segments are written in one go,
    // which costs a fraction of one AddPolyline call per segment. Other lines go through it.
    const float thickness = std::max(width, 1.0f);
    const int whole = static_cast<int>(thickness);
    const bool textured = (dl->Flags & ImDrawListFlags_AntiAliasedLines) &&
                          (dl->Flags & ImDrawListFlags_AntiAliasedLinesUseTex) &&
                          whole < IM_DRAWLIST_TEX_LINES_WIDTH_MAX &&
                          thickness - static_cast<float>(whole) <= 0.00001f &&
                          dl->_FringeScale == 1.0f;
    auto drawn = [&](std::size_t i) {
        return !std::isnan(path[i - 1].x) && !std::isnan(path[i].x);
    };
    if (!textured) {
        for (std::size_t i = 1; i < path.size(); ++i) {
            if (drawn(i)) {
                dl->AddPolyline(&path[i - 1], 2, col, 0, width);
            }
        }
        return;
    }
    const ImVec4 uvs = dl->_Data->TexUvLines[whole];
    const ImVec2 uv0(uvs.x, uvs.y), uv1(uvs.z, uvs.w);
    const float half = thickness * 0.5f + 1.0f;
    // Four vertices a segment: a batch stays within what 16-bit indices reach.
    constexpr std::size_t kBatch = 16000;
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
        dl->PrimReserve(static_cast<int>(count * 6), static_cast<int>(count * 4));
        ImDrawVert* v = dl->_VtxWritePtr;
        ImDrawIdx* ix = dl->_IdxWritePtr;
        unsigned int idx = dl->_VtxCurrentIdx;
        for (; i < end; ++i) {
            if (!drawn(i)) {
                continue;
            }
            const ImVec2 a = path[i - 1], b = path[i];
            float dx = b.x - a.x, dy = b.y - a.y;
            const float d2 = dx * dx + dy * dy;
            if (d2 > 0.0f) {
                const float inv = ImRsqrt(d2);
                dx *= inv;
                dy *= inv;
            }
            // The segment's normal, as ImGui fixes it at the end point.
            float nx = dy, ny = -dx;
            float ex = nx, ey = ny;
            const float e2 = ex * ex + ey * ey;
            if (e2 > 0.000001f) {
                const float inv2 = std::min(1.0f / e2, 100.0f);
                ex *= inv2;
                ey *= inv2;
            }
            nx *= half, ny *= half, ex *= half, ey *= half;
            v[0] = {ImVec2(a.x + nx, a.y + ny), uv0, col};
            v[1] = {ImVec2(a.x - nx, a.y - ny), uv1, col};
            v[2] = {ImVec2(b.x + ex, b.y + ey), uv0, col};
            v[3] = {ImVec2(b.x - ex, b.y - ey), uv1, col};
            const auto i1 = static_cast<ImDrawIdx>(idx), i2 = static_cast<ImDrawIdx>(idx + 2);
            ix[0] = i2, ix[1] = i1, ix[2] = static_cast<ImDrawIdx>(i1 + 1);
            ix[3] = static_cast<ImDrawIdx>(i2 + 1), ix[4] = static_cast<ImDrawIdx>(i1 + 1),
            ix[5] = i2;
            v += 4;
            ix += 6;
            idx += 4;
        }
        dl->_VtxWritePtr = v;
        dl->_IdxWritePtr = ix;
        dl->_VtxCurrentIdx = idx;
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
