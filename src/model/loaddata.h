#pragma once

// The rules behind the Load Data page: what an import sets besides the file itself, which trace
// modes a loaded file can be shown in, the value texts of the metadata grid, the settings taken
// over from a file and how long the load status line stays. views/loaddata_tab.* draws the page.

#include <array>
#include <string>
#include <string_view>

#include "model/x_axes.h"
#include "model/y_modes.h"

namespace tarmel {

struct App;
struct Metadata;

// A load result stays at least this long before a pointer movement may hide it.
inline constexpr double kLoadStatusMinSeconds = 3.0;

// "Import file": asks for a file and reads it (`load_data_file`), then records the outcome at
// `now` for the status line and in the log. A failure changes only the status fields: the file
// loaded before stays. A success leaves the logo for the plot and sets the page up for the file
// (`apply_import_success`).
void import_data_file(App& app, double now);

// After the file has been stored: the file's settings when "Import Settings" is ticked, the
// Background and Reference lines, the x unit and trace mode the file was written in, the first
// trace holding data as the selected one, and the plot's x axes over the file's wavelengths
// (and the instrument's, while a calibrated one is connected; otherwise the live spectrum is
// dropped, since it belongs to no axis the plot shows).
void apply_import_success(App& app, double now);

// The loaded file's exposure and averages become the App's, brought into their allowed ranges
// so that no value outside them reaches the controls or the instrument (the empty record's 0 ms
// and 0 averages become the lower bounds).
void take_over_file_settings(App& app);

// The x unit a file's wavelength text names: "nm", "cm-1", "pixels", anything else μm.
XAxisUnit unit_from_wavelength_text(std::string_view text);
// The trace mode a file's trace-mode text names; anything else is Raw.
YMode mode_from_trace_mode_text(std::string_view text);

// The trace-mode radios. A file can be shown raw unless it was written as transmission or
// absorbance without the Background and Reference to convert back with; it can be shown as
// transmission or absorbance unless it holds raw counts without them. Neither before an import.
bool imported_raw_mode_enabled(const App& app);
bool imported_derived_modes_enabled(const App& app);

// One row of the metadata grid.
struct MetadataRow {
    std::string_view label;
    std::string value;
};
inline constexpr std::size_t kMetadataRowCount = 6;
// "DateTime:", "Exposure Time [ms]:", "Number of\naverages:", "Trace Mode:", "Capture Mode:"
// and "Wavelength Unit:" with their values; "-" stands for what the file does not say, and a
// file without capture mode is a single spectrum.
std::array<MetadataRow, kMetadataRowCount> imported_metadata_rows(const Metadata& metadata);

// An RFC 3339 start time as "2026-03-14\n10:00:00 +01:00", in the offset it was written in;
// "-" when it does not read as one.
std::string start_date_time_text(std::string_view rfc3339);
// The exposure in its shortest plain decimal form ("10", "0.012"); "-" for 0.
std::string exposure_text(double ms);

// Whether the load result stamped at `loaded_at` still shows at `now`.
bool load_status_visible(double loaded_at, double now, bool dismissed);

}  // namespace tarmel
