#pragma once

// The Main Panel's spectrum plot: Background, Reference and the shown traces in the current y
// mode against the current x unit, with a cross-hair that reads out the pointer's position, and
// the unit row below it. The view always equals the axis models; the plot has no navigation.

#include <optional>
#include <string>
#include <vector>

#include "model/spectrum.h"
#include "model/x_axes.h"
#include "model/y_modes.h"
#include "ui/plot.h"

namespace tarmel {

struct App;

// Points (x[i], y[i]) for every i below the shorter length; none for an absent y.
std::vector<ui::PlotPoint> line_points(const std::optional<Spectrum>& y, const Spectrum& x);

// The cross-hair that follows the pointer and its coordinate label.
struct Crosshair {
    double x = 0, y = 0;
    std::string label;
    ui::PlotPoint label_at;
};

// "x = 3.142\ny = 1200" and where it sits: up and right of the pointer by a twentieth and a
// thirtieth of the visible spans.
Crosshair make_crosshair(ui::PlotPoint pointer, const ui::PlotBounds& bounds, unsigned x_decimals,
                         unsigned y_decimals);

// Everything one frame of the main plot added, in drawing order.
struct MainPlotContent {
    ui::PlotBounds bounds;
    std::vector<ui::Line> lines;
    std::optional<Crosshair> crosshair;
};

inline constexpr ui::Color kCrosshairColor = ui::rgb(160, 160, 160);
inline constexpr float kCrosshairWidth = 0.7f;
inline constexpr float kSpectrumLineWidth = 1.5f;

// The build function: bounds from the axis models, then the lines, then the cross-hair.
MainPlotContent main_plot(const App& app, ui::PlotUi& plot, const XAxis& x_axis,
                          const YAxisSettings& y_settings, const Spectrum& x_values,
                          bool dark_mode);

struct MainPlotFrame {
    ui::PlotResponse response;
    MainPlotContent content;
};

// The plot widget "plot" set up with its label and navigation switched off.
MainPlotFrame show_main_plot(const App& app, bool dark_mode);

// The plot and, centred 40 points below it, the 250 × 15 unit strip.
MainPlotFrame main_plot_area(App& app);

}  // namespace tarmel
