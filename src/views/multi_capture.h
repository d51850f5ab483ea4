#pragma once

// The "Multi Spectra Options:" block at the end of the Main Panel's "More saving options": the
// number of measurements, the capture-mode selector with each mode's settings, the averaging
// notice, "Save Multi Spectra" with its freeze estimate, the periodic "Stop", and the servicing
// of the requests through which the frame update hands captured spectra to the file writer.
// The captures themselves run in the frame update.

#include <string>

namespace tarmel {

struct App;

// The notice under the settings, or empty in the periodic mode (which does average).
std::string averaging_notice(const App& app);

void multi_spectra_options(App& app);
void capture_settings(App& app);
void capture_mode_selector(App& app);
// The button (and Ctrl+M while it is drawn) starts a capture; "Stop" ends a periodic one.
void save_multi_spectra_button(App& app);

}  // namespace tarmel
