#pragma once

// Internal to the plot widget: one frame's drawing of a plot whose bounds are fixed, from the grid
// and the tick labels to the items and the hover label.

#include "ui/plot.h"
#include "ui/plot_lines.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <optional>
#include <string>
#include <vector>

namespace tarmel::ui::plot_detail {

struct DrawnPlot {
    float y_axis_width = 0;    // of the widest y tick label
    std::string hovered_name;  // in the hover label ("" when none)
};

// Draws the frame into the window's draw list: the background of the area `area` inside the
// widget's rectangle `bb`, the grid, the tick and axis labels, then `items` clipped to the area,
// the lines along their paths (`traced`, one per line), the hover label when `hovered`, and the
// box being dragged from `box_start`.
DrawnPlot draw_plot(const PlotItems& items, const std::vector<TracedLine>& traced,
                    const PlotOptions& options, const ImRect& bb, const ImRect& area,
                    const Transform& t, bool hovered, std::optional<ImVec2> box_start);

}  // namespace tarmel::ui::plot_detail
