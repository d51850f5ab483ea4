#pragma once

// The two spectrum plots. The Main Panel's shows Background, Reference and the shown traces in
// the current y mode against the current x unit; the Load Data plot shows the live spectrum, a
// loaded file's Background, Reference and traces in the page's trace mode, and target-range lines
// around the selected trace. Both have a cross-hair that reads out the pointer's position and the
// unit row below them. Their views always equal the axis models; they have no navigation.

#include <optional>
#include <string>
#include <vector>

#include "model/spectrum.h"
#include "model/x_axes.h"
#include "model/y_modes.h"
#include "ui/plot.h"

namespace tarmel {

struct App;
struct ImportedData;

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

// Everything one frame of a plot added, in drawing order.
struct PlotContent {
    ui::PlotBounds bounds;
    std::vector<ui::Line> lines;
    std::optional<Crosshair> crosshair;
};

inline constexpr ui::Color kCrosshairColor = ui::rgb(160, 160, 160);
inline constexpr float kCrosshairWidth = 0.7f;
inline constexpr float kSpectrumLineWidth = 1.5f;

// The build function: bounds from the axis models, then the lines, then the cross-hair.
PlotContent main_plot(const App& app, ui::PlotUi& plot, const XAxis& x_axis,
                      const YAxisSettings& y_settings, const Spectrum& x_values, bool dark_mode);

struct PlotFrame {
    ui::PlotResponse response;
    PlotContent content;
};

// The plot widget "plot" set up with its label and navigation switched off.
PlotFrame show_main_plot(const App& app, bool dark_mode);

// The plot and, centred 40 points below it, the 250 × 15 unit strip.
PlotFrame main_plot_area(App& app);

// Line width and dot spacing of the target-range lines.
inline constexpr float kShiftedLineWidth = 0.7f;
inline constexpr float kShiftedDotSpacing = 10.0f;

// The Load Data build function: bounds from the page's axis models, the live line, the file's
// Background and Reference as stored, the shown imported traces converted into the page's trace
// mode, the target-range lines and the cross-hair. A file whose trace mode is none of the three
// gets no trace, target-range or cross-hair item. The file's lines come from `imported.lines`,
// brought up to date first; the returned lines read their values there.
PlotContent imported_plot(ImportedData& imported, const App& app, bool dark_mode, ui::PlotUi& plot);

// The plot widget "Imported_Data_Plot" and its unit strip; afterwards the file's lines take the
// unit chosen in the strip.
PlotFrame imported_data_plot(App& app, bool dark_mode);

}  // namespace tarmel
