#pragma once

// The rows that edit SaveOptions: where data files go and how they are named, the header layout,
// the number format, the saved trace mode and the included rows; and the save status line the
// top bar shows after each save. The Main Panel's saving section and the Band Monitoring side
// panel share these rows. They never write files themselves.

#include <filesystem>
#include <string>

#include "model/save_options.h"

namespace tarmel {

struct App;

namespace platform {
class DesktopServices;
}

inline constexpr std::string_view kSameSeparatorHover =
    "Delimiter and decimal point cannot be the same";

// "Selected folder:", the folder and "Choose Folder", "File name:", "Auto naming" and the name
// field with the format list. Edits SaveOptions.file_name on the Main Panel and
// SaveOptions.bm_file_name on the Band Monitoring page; draws nothing on the other pages.
void save_location_rows(App& app);

void folder_label(const std::filesystem::path& folder);
// Asks the desktop's folder picker; a cancel (or no picker at all) leaves the folder as it is.
void choose_folder_button(std::filesystem::path& folder, platform::DesktopServices* desktop);
void auto_naming_checkbox(bool& auto_naming);
// The name field, usable only without automatic naming, then the "file_format" list.
void file_name_and_format_row(FileFormat& format, bool auto_naming, std::string& file_name,
                              bool& text_input_focused);
// Sets `text_input_focused` to whether the field has the keyboard, so that typing a blank into
// it takes no measurement.
void file_name_edit(std::string& file_name, bool enabled, bool& text_input_focused);

// "Metadata:" with its "multi-line" / "json" list.
void metadata_format_combo(MetadataFormat& format);
// "Delimiter:" and "Decimal point:" (CSV only); the comma cannot be both.
void number_format_rows(SaveOptions& options);
void delimiter_combo(Delimiter& delimiter, DecimalPoint decimal_point);
void decimal_point_combo(DecimalPoint& decimal_point, Delimiter delimiter);

// The saved trace mode and the three include checkboxes.
void saved_data_options(App& app);

// The tick and "File saved successfully!" or the cross and "Failed to save file", while the
// result stamped at `saved_at` is on show at `now`; returns whether it was drawn.
bool save_status_line(double saved_at, bool failed, bool dismissed, double now);

}  // namespace tarmel
