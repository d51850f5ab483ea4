#pragma once

// Internal to the plot widget: the screen paths of keyed lines, kept from the frame that traced
// them for the lines under the same keys in the next frame, so that a long line that did not
// change is not read again (`Line::points_key`).

#include "ui/plot.h"
#include "ui/plot_lines.h"

#include <imgui.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarmel::ui::plot_detail {

// A line's path kept from the frame that traced it, for the line with the same key in the next
// frame: it still fits while the bounds, the area and the reduction are those it was traced for.
struct KeptPath {
    std::uint64_t key = 0;
    PlotBounds bounds;
    ImVec2 min, max;
    bool reduced = false;
    TracedLine line;

    bool fits(std::uint64_t k, const Transform& t, bool reduce) const {
        return key == k && bounds == t.b && min.x == t.min.x && min.y == t.min.y &&
               max.x == t.max.x && max.y == t.max.y && reduced == reduce;
    }
};

// The paths of the last drawn frame's lines that carry a key.
class KeptPaths {
  public:
    // The extent of the line drawn under `key` in the last frame, whatever its bounds were (none
    // for key 0, which names no points).
    const Extent* extent(std::uint64_t key) const;
    // The path kept under `key` when it still fits `t` and `reduce`. A path is taken once: a
    // second line under the same key in one frame reads its points.
    std::optional<TracedLine> take(std::uint64_t key, const Transform& t, bool reduce);
    // Keeps the paths that the keyed ones of `lines` were drawn along for `t` (moved out of
    // `traced`, one per line) in place of the last frame's.
    void keep(const std::vector<Line>& lines, std::vector<TracedLine>& traced, const Transform& t,
              bool reduce);

  private:
    std::vector<KeptPath> paths_;
};

}  // namespace tarmel::ui::plot_detail
