#pragma once

// The Load Data page's settings panel: the instrument controls, the trace mode the file is shown
// in, the Background and Reference group, the file group with "Import file", the file's metadata,
// the target range, the imported trace list and the axis group; and the load status line that the
// top bar shows on this page. The rules behind them are in model/loaddata.*.

#include <string>

namespace tarmel {

struct App;

// The panel's body, in its order; disabled while a modal window asks, and below the file group
// until a first file has been imported.
void load_data_side_panel(App& app);

// "Raw", "Transmission", "Absorbance": the mode the file's traces are shown in.
void imported_trace_mode_radios(App& app);
// "Selected file:", the file, "Import file" and the settings row.
void selected_file_group(App& app);
// The loaded file's path, or "No file selected" while it names nothing that exists.
void selected_file_label(App& app);
// Imports on a click; in every frame a moving pointer lets a shown status line go.
void import_file_button(App& app);
// "Import Settings", "⟳" and "Reload File Settings".
void import_settings_row(App& app);
// "Imported file metadata:", the grid in its frame, the target range and the trace list.
void imported_metadata_group(App& app);
void imported_metadata_grid(App& app);
// "Target Range:", its percent slider and the eye that shows or hides the two lines.
void target_range_row(App& app);
// The axis group of the Load Data plot, closed by a separator.
void imported_axes_group(App& app);

// The tick and "File loaded successfully!" or the cross and the error text, while the result
// stamped at `loaded_at` is on show at `now`; returns whether it was drawn.
bool load_status_line(double loaded_at, bool load_failed, bool dismissed,
                      const std::string& status_text, double now);

}  // namespace tarmel
