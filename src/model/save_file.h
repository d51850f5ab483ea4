#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "model/metadata.h"
#include "model/save_options.h"
#include "model/spectrum.h"
#include "platform/files.h"

namespace tarmel {

// A data file open for one operation: created or appended to, written through the platform's
// 8192-byte buffer and finished once.
using DataWriter = platform::OutputFile;

struct App;
struct BandMonitoring;

// The program name and version as the data files' software entry.
std::string software_text();

// One row of spectrum values: each rounded to four decimals, as plain shortest text, "," for
// "." with the decimal comma, joined by the delimiter; no line end.
std::string format_row(std::span<const double> values, char delimiter, bool decimal_comma);
// The same, appended to `out`, so a series of rows can reuse one string.
void append_row(std::string& out, std::span<const double> values, char delimiter,
                bool decimal_comma);

// The latest band-monitoring sample as a row (time to 0.1 s, band values to the nearest half);
// absent before the first sample.
std::optional<std::string> band_row(const BandMonitoring& bm, char delimiter, bool decimal_comma);

// A spectrum in the y mode the files are written in; absent when it cannot be made (no spectrum,
// or no Background or Reference for the computed modes).
std::optional<Spectrum> spectrum_in_data_mode(const App& app, const std::optional<Spectrum>& s);

// The header record of a new file of this kind, started at `start` (RFC 3339 text).
Metadata header_metadata(const App& app, std::string_view start, FileKind kind);
// The header lines of a record in either layout, each ending with a line feed, the last "#".
std::expected<std::string, std::string> header_text(const Metadata& metadata, FileKind kind,
                                                    MetadataFormat format);

std::expected<void, std::string> write_header(const App& app, DataWriter& writer,
                                              std::string_view start, FileKind kind);
// The wavelength, background and reference rows.
std::expected<void, std::string> write_fixed_rows(const App& app, DataWriter& writer);

// The error of an operation that has no path to write to.
inline constexpr std::string_view kFilePathIsNone = "File path is None";

// The path in its debug form, as log lines name files: in double quotes, backslashes and quotes
// escaped, and nothing that cannot print (a line break would start a record of its own) raw.
std::string quoted_path(const std::filesystem::path& path);
// "None", or "Some(" with the quoted path and ")".
std::string debug_path(const std::optional<std::filesystem::path>& path);

// The saving operations. `now` is the frame clock in seconds, recorded with shown results.
// The single save returns its outcome to its caller, which records it; the others record theirs
// in the save options and the log. A file that fails while it is being made is removed, and a row
// that fails is taken back, so that every file and every row on disk is whole. A typed name that
// would leave the chosen folder is refused and nothing is written. Rows go only into a regular
// file that has write permission, and the only bytes a run ever cuts are a part of its own row
// that it could not take back, in the very file it left them in, before its next row there. A row
// always starts on a line of its own: after anything else that does not end in a line break, it
// starts with one.
//
// The finishes end a periodic capture or a band-monitoring run and are called at every end of
// one, whatever the failure flag: they report success only when the run's file was made and every
// row written, and otherwise show the failure again with the count of lost rows.
std::expected<void, std::string> save_single_spectrum(App& app);
void start_multispectra_file(App& app, double now);
void append_multispectra_row(App& app, double now);
void finish_multispectra_file(App& app, double now);
void start_band_monitoring_files(App& app, double now);
void append_band_monitoring_row(App& app, double now);
void finish_band_monitoring_files(App& app, double now);

}  // namespace tarmel
