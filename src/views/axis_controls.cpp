/*
 * Draws the controls for axis units and ranges and applies the edits to the axis models passed in
 * by reference; nothing is kept here between frames. In each x group the unit choice is drawn
 * first, so the fields and Reset below it already work on the newly chosen unit in the same frame.
 * The range fields edit local copies of the bounds, which are then stored, and a changed x bound
 * is passed on through sync_x_axis_ranges. Autoscale results pass a validity test before they
 * replace a y range. The live data and the imported file go through the same helpers with
 * different limits and conditions for enabling the buttons.
 */
#include "views/axis_controls.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "model/app.h"
#include "model/spectrum.h"
#include "platform/fatal.h"
#include "ui/widgets.h"

namespace tarmel {

namespace {

// The units that need wavelengths, in the order in which both unit choosers list them. Pixel is
// left out because it stays selectable without wavelengths and is drawn separately.
constexpr std::array<XAxisUnit, 3> kWavelengthUnits = {XAxisUnit::Micrometre, XAxisUnit::Wavenumber,
                                                       XAxisUnit::Nanometre};

// The short unit names of the side panel's unit choices.
std::string_view unit_choice_text(XAxisUnit unit) {
    switch (unit) {
        case XAxisUnit::Micrometre:
            return "μm";
        case XAxisUnit::Pixel:
            return "Pixels";
        case XAxisUnit::Wavenumber:
            return "cm⁻¹";
        case XAxisUnit::Nanometre:
            return "nm";
    }
    // The switch has no default, so the compiler can warn when a unit is added without a text.
    // Only a value outside the four units gets here.
    fatal("Unexpected index");
}

bool differs(double a, double b) {
    // NaN compares unequal to everything, itself included.
    return !(a == b);
}

// fputs adds no newline, so the text must bring its own. The flush makes the line appear at once
// even when standard output is a pipe or a file and therefore buffered.
void print_line(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// Installs an autoscale result only when it is a usable interval; the empty-result pairs
// ((0, -inf), (+inf, -inf)) would give the range fields an empty interval and the plot an infinite
// bound, so the shown range stays as it was.
void apply_autoscale(YModes& modes, Range result) {
    if (is_valid_interval(result)) {
        modes.current().range = result;
    }
}

// Rows 5 to 8 minus the range fields, shared by both groups.
void unit_choices(XAxisUnit& unit, bool wavelength_units_enabled, std::string_view disabled_hover) {
    auto row = ui::Layout::horizontal("unit_choices");
    if (ui::selectable(unit_choice_text(XAxisUnit::Pixel), unit == XAxisUnit::Pixel)) {
        unit = XAxisUnit::Pixel;
    }
    // Opened after the Pixel entry so that Pixel stays usable; the scope lasts to the end of the
    // function and covers the three wavelength units.
    ui::DisabledScope disabled(!wavelength_units_enabled);
    for (const XAxisUnit u : kWavelengthUnits) {
        if (ui::selectable(unit_choice_text(u), unit == u)) {
            unit = u;
        }
        // Belongs to the entry drawn just before it, so it has to stay inside the loop.
        ui::hover_text(disabled_hover, ui::HoverWhen::WhileDisabled);
    }
}

// Two drag fields on the current axis's range; returns which of them changed.
std::pair<bool, bool> x_fields(XAxes& axes, double& min, double& max, bool coupled,
                               std::string_view separator, float width = 0) {
    const XAxis& axis = axes.current();
    auto field = [&](std::string_view id, double& value, Range limits) {
        return ui::drag_value(id, value,
                              {.speed = axis.step,
                               .min = limits.min,
                               .max = limits.max,
                               .max_decimals = static_cast<int>(axis.decimals),
                               .width = width})
            .changed;
    };
    // Coupled fields keep min below max; the Load Data side panel limits each to the values only.
    const bool min_changed = field("x_min", min, x_min_limits(axes, axes.unit, max, coupled));
    ui::label(separator);
    // The min field has already run, so when coupled this limit follows a min edited in this very
    // frame. Swapping the two fields would change which bound gives way.
    const bool max_changed = field("x_max", max, x_max_limits(axes, axes.unit, min, coupled));
    return {min_changed, max_changed};
}

void x_range_fields_impl(XAxes& axes, bool coupled) {
    auto row = ui::Layout::horizontal("x_range");
    double min = axes.current().range.min;
    double max = axes.current().range.max;
    const auto [min_changed, max_changed] = x_fields(axes, min, max, coupled, " - ");
    ui::label(axes.current().name);
    // Stored before the sync calls, which receive only the axes and the name of the changed bound
    // and so depend on the new values being in place.
    axes.current().range = {min, max};
    if (min_changed) {
        sync_x_axis_ranges(axes, "min");
    }
    if (max_changed) {
        sync_x_axis_ranges(axes, "max");
    }
}

// The label and the separator fill the two cells of one grid row.
void heading(std::string_view text) {
    ui::label(text, {.strong = true});
    ui::separator(6);
}

void x_reset_button(XAxes& axes) {
    const XAxis& axis = axes.current();
    // Only the current unit's range decides whether the button is enabled, although a click resets
    // all four units.
    ui::DisabledScope disabled(!differs_from_reset_range(axes, axis.range.min, axis.range.max));
    if (ui::button("Reset", {.min_size = {150, 22}})) {
        reset_x_ranges(axes);
    }
}

}  // namespace

std::string_view x_unit_text(XAxisUnit unit) {
    switch (unit) {
        case XAxisUnit::Micrometre:
            return "Wavelength [μm]";
        case XAxisUnit::Pixel:
            return "Pixel";
        case XAxisUnit::Wavenumber:
            return "Wavelength [cm⁻¹]";
        case XAxisUnit::Nanometre:
            return "Wavelength [nm]";
    }
    fatal("Unexpected index");
}

bool main_y_reset_enabled(const YAxisSettings& settings) {
    const Range r = settings.range;
    if (settings.label == "Pixel Counts") {
        return !(r.min == 0.0 && r.max == 65536.0);
    }
    if (settings.label == "Transmission") {
        return !(r.min == 0.0 && r.max == 1.1);
    }
    if (settings.label == "Absorbance") {
        return !(r.min == -0.1 && r.max == 3.0);
    }
    return true;
}

bool imported_y_reset_enabled(const YAxisSettings& settings) {
    return differs(settings.range.min, settings.bounds.min) ||
           differs(settings.range.max, settings.bounds.max);
}

bool differs_from_reset_range(const XAxes& axes, double min, double max) {
    // reset_x_ranges installs the result of this same function, which is why an exact comparison
    // without a tolerance is enough.
    const Range reset = x_reset_range(axes, axes.unit);
    return differs(min, reset.min) || differs(max, reset.max);
}

void reset_y_range(YModes& modes) {
    print_line("Reset y-axis to full range.\n");
    modes.current().range = default_y_range(modes.mode);
}

void reset_x_ranges(XAxes& axes) {
    print_line("Reset x-axis to full range.\n");
    for (const XAxisUnit unit :
         {XAxisUnit::Micrometre, XAxisUnit::Pixel, XAxisUnit::Wavenumber, XAxisUnit::Nanometre}) {
        // Each unit gets its own full range, so switching units after a reset does not bring back
        // an old zoom.
        axes[unit].range = x_reset_range(axes, unit);
    }
}

void y_range_fields(YModes& modes) {
    auto row = ui::Layout::horizontal("y_range");
    YAxisSettings& settings = modes.current();
    double min = settings.range.min;
    double max = settings.range.max;
    const double s = settings.step;
    // Both fields show the mode's decimals; chosen per value, "0.000 - 65536.0" would mix them.
    const int d = static_cast<int>(settings.decimals);
    // The bounds are kept at least one step apart. With a step of 0.1 and a range of 0 to 1.1, min
    // can be dragged up to 1.0; the max field, drawn next, then cannot go below 1.1.
    ui::drag_value("y_min", min,
                   {.speed = s, .min = settings.bounds.min, .max = max - s, .max_decimals = d});
    ui::label(" - ");
    ui::drag_value("y_max", max,
                   {.speed = s, .min = min + s, .max = settings.bounds.max, .max_decimals = d});
    settings.range = {min, max};
}

void x_range_fields(XAxes& axes) {
    x_range_fields_impl(axes, true);
}

void imported_x_range_fields(XAxes& axes) {
    x_range_fields_impl(axes, false);
}

void main_axis_controls(App& app) {
    {
        // Both axes have a "Reset" button, and the separate scopes keep their widget ids apart.
        ui::IdScope id("y_axis");
        heading("Y-Axis");
        ui::label("Range: ");
        y_range_fields(app.y_modes);
        // Fills the left grid cell so that the button lands in the right column; widgets here have
        // to be added in pairs.
        ui::label("");
        if (ui::button("Autoscale Y", {.min_size = {150, 22}})) {
            apply_autoscale(app.y_modes, autoscale_live_trace(app));
        }
        ui::label("");
        {
            // Evaluated after Autoscale has been applied, so the button reflects the new range at
            // once.
            ui::DisabledScope disabled(!main_y_reset_enabled(app.y_modes.current()));
            if (ui::button("Reset", {.min_size = {150, 22}})) {
                reset_y_range(app.y_modes);
            }
        }
    }
    ui::IdScope id("x_axis");
    heading("X-Axis");
    ui::label("Unit: ");
    // False only for a connected device without calibration; with no device connected the
    // wavelength units stay available.
    const bool wavelengths = !app.connected || app.has_calibration;
    unit_choices(app.x_axes.unit, wavelengths, "Missing device x-axis");
    ui::label("Range: ");
    x_range_fields(app.x_axes);
    ui::label("");
    x_reset_button(app.x_axes);
}

void imported_axis_controls(App& app) {
    ImportedData& imported = app.imported;
    {
        ui::IdScope id("y_axis");
        heading("Y-Axis");
        ui::label("Range: ");
        y_range_fields(imported.y_modes);
        ui::label("");
        if (ui::button("Autoscale Y", {.min_size = {150, 22}})) {
            const auto& rows = imported.file.rows;
            // The live spectrum, background and reference go in along with the imported traces,
            // but only the imported y modes are changed.
            apply_autoscale(imported.y_modes,
                            autoscale_loaddata(app.latest_spectrum, app.background, app.reference,
                                               imported.traces, imported.file.metadata.TraceMode,
                                               rows[1], rows[2], imported.y_modes));
        }
        ui::label("");
        {
            ui::DisabledScope disabled(!imported_y_reset_enabled(imported.y_modes.current()));
            if (ui::button("Reset", {.min_size = {150, 22}})) {
                reset_y_range(imported.y_modes);
            }
        }
    }
    ui::IdScope id("x_axis");
    heading("X-Axis");
    ui::label("Unit: ");
    unit_choices(imported.plot_x_axes.unit, imported.has_wavelength, "Missing wavelength data");
    // The imported lines take their x values from the file's axes in the plot's unit.
    imported.x_axes.unit = imported.plot_x_axes.unit;
    ui::label("Range: ");
    imported_x_range_fields(imported.plot_x_axes);
    ui::label("");
    x_reset_button(imported.plot_x_axes);
}

void axis_group(App& app) {
    {
        // The inner block ends the grid before the spacing and the separator, which would
        // otherwise be placed in its cells.
        ui::Grid grid("axis_grid", 2, {.spacing = {60, 4}, .striped = true});
        main_axis_controls(app);
    }
    ui::space(10);
    ui::separator();
    ui::space(10);
}

void x_axis_unit_list(XAxisUnit& unit, bool wavelength_units_enabled,
                      std::string_view disabled_hover) {
    if (ui::combo_entry(x_unit_text(XAxisUnit::Pixel), unit == XAxisUnit::Pixel)) {
        unit = XAxisUnit::Pixel;
    }
    for (const XAxisUnit u : kWavelengthUnits) {
        // Each entry takes the enabled flag itself here, where the side panel uses a surrounding
        // disabled scope.
        if (ui::combo_entry(x_unit_text(u), unit == u, wavelength_units_enabled)) {
            unit = u;
        }
        ui::hover_text(disabled_hover, ui::HoverWhen::WhileDisabled);
    }
}

void x_unit_row(XAxes& axes, std::string_view disabled_hover, bool wavelength_units_enabled) {
    auto row = ui::Layout::horizontal("x_unit_row");
    bool face_right_clicked = false;
    {
        ui::Combo combo("x-axis-unit", x_unit_text(axes.unit), {.width = 130});
        // Read while the combo object exists and acted on after the fields are drawn: a right
        // click on the closed list works as a second Reset.
        face_right_clicked = combo.right_clicked();
        if (combo) {
            x_axis_unit_list(axes.unit, wavelength_units_enabled, disabled_hover);
        }
    }
    double min = axes.current().range.min;
    double max = axes.current().range.max;
    const auto [min_changed, max_changed] = x_fields(axes, min, max, true, "-", 60);
    bool reset_clicked = false;
    {
        // Tests the local copies, so the button already reacts to an edit made in this frame.
        ui::DisabledScope disabled(!differs_from_reset_range(axes, min, max));
        reset_clicked = ui::button("Reset", {.min_size = {80, 5}}).clicked;
    }
    if (reset_clicked || face_right_clicked) {
        const XAxis& axis = axes.current();
        // A right click is not blocked by the disabled scope around the button, so the test is
        // repeated here; without it a click at full range would still print the reset line.
        if (differs_from_reset_range(axes, axis.range.min, axis.range.max)) {
            reset_x_ranges(axes);
        }
    }
    // The copies date from before a possible reset, so storing them without an edit would undo it.
    // If both fields report a change, only "min" is passed to the sync.
    if (min_changed || max_changed) {
        axes.current().range = {min, max};
        sync_x_axis_ranges(axes, min_changed ? "min" : "max");
    }
}

}  // namespace tarmel
