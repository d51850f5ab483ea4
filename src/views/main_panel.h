#pragma once

// The instrument controls at the top of the Main Panel's settings panel: status dot, continuous
// and single buttons, exposure, averages, gain and offset, the Background and Reference group and
// the trace-mode selector. They only edit App and raise request flags; the frame update talks to
// the instrument.

#include <string>

#include "model/y_modes.h"
#include "ui/color.h"

namespace tarmel {

struct App;

// What the status dot says and the colour it is drawn in (already brightened).
struct DeviceStatus {
    std::string text;
    ui::Color color;
};
DeviceStatus device_status(const App& app);

// The continuous button's text for the current state.
std::string continuous_button_text(const App& app);

// Disabled without a device; the acquisition buttons, then exposure, averages and the
// "Advanced settings" section.
void device_controls(App& app);
void acquisition_controls(App& app);
void acquisition_buttons(App& app);
void device_status_line(App& app);
void advanced_settings(App& app);

// The Background and Reference group; its grid id and the trace mode it reads depend on the page.
void background_reference_controls(App& app);

// "Raw", "Transmission", "Absorbance", choosing `mode`; greyed out unless `enabled`.
void trace_mode_selector(YMode& mode, bool enabled);

// The Main Panel's settings-panel content: the instrument controls in a fixed upper part, then a
// scroll area (usable only with a device) with the trace mode, the Background and Reference
// group, the trace list, the axis group and the saving section. The whole body is disabled while
// a modal window asks.
void main_side_panel_body(App& app);
void main_side_panel_scroll_content(App& app);
// The trace list in its grid, closed by a separator.
void trace_list_group(App& app);
// Location and name rows, "More saving options" (header, number format, saved data and the
// multi-spectra block) and "Save Single Spectrum".
void saving_section(App& app);
// "Save Single Spectrum", also started by Ctrl+S where the button is usable.
void save_single_spectrum_button(App& app);

}  // namespace tarmel
