#pragma once

// The axis groups of the side panels and the unit row below each spectrum plot. They edit the
// axis models that the plots read every frame, so every edit shows at once.

#include <string_view>
#include <utility>

#include "model/x_axes.h"
#include "model/y_modes.h"

namespace tarmel {

struct App;

// The closed face of the "x-axis-unit" list: "Wavelength [μm]", "Pixel", ...
std::string_view x_unit_text(XAxisUnit unit);

// The Main Panel's y "Reset" is greyed out only at the stock range of a known label.
bool main_y_reset_enabled(const YAxisSettings& settings);
// The Load Data y "Reset" is usable whenever the range is narrower than the bounds.
bool imported_y_reset_enabled(const YAxisSettings& settings);
// The range differs from what x "Reset" installs for the current unit in either bound (NaN counts
// as different): pressing Reset then changes something.
bool differs_from_reset_range(const XAxes& axes, double min, double max);

// y "Reset": the selected mode's stock range, with the line on standard output.
void reset_y_range(YModes& modes);
// x "Reset": every unit back to its full range as far as its x values reach (`x_reset_range`),
// with the line on standard output.
void reset_x_ranges(XAxes& axes);

// The axis groups, drawn into a two-column grid that the caller opens.
void main_axis_controls(App& app);
void imported_axis_controls(App& app);
// The Main Panel's axis group with its grid and closing separator.
void axis_group(App& app);

void y_range_fields(YModes& modes);
void x_range_fields(XAxes& axes);
void imported_x_range_fields(XAxes& axes);

// The row below a plot: the "x-axis-unit" list, the range fields and "Reset".
void x_unit_row(XAxes& axes, std::string_view disabled_hover, bool wavelength_units_enabled);
void x_axis_unit_list(XAxisUnit& unit, bool wavelength_units_enabled,
                      std::string_view disabled_hover);

}  // namespace tarmel
