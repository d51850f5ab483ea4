#pragma once

#include <array>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/metadata.h"

namespace tarmel {

struct App;
struct ImportedData;

// Row positions of a data file, in file order.
enum class RowIndex : std::size_t {
    Wavelength = 0,
    Background = 1,
    Reference = 2,
    Trace1 = 3,
};
inline constexpr std::size_t kLoadedRowCount = 8;

// A data file as read: its header and up to eight rows (wavelength, background, reference,
// traces 1 to 5); a row is absent when its line is missing or holds nothing but NaN.
struct LoadedFile {
    Metadata metadata;
    std::array<std::optional<std::vector<double>>, kLoadedRowCount> rows;

    bool operator==(const LoadedFile&) const = default;
};

// Messages of a failed import, shown to the user as they stand.
inline constexpr std::string_view kNoFileSelected = "No file selected";
inline constexpr std::string_view kUnsupportedFileFormat = "Unsupported file format";
inline constexpr std::string_view kUnrecognisedDataStructure = "Unrecognised data structure";
inline constexpr std::string_view kCantShowBandMonitoring = "Can't show Band Monitoring data";
// A FIFO, device or socket with a data file's name: never opened for reading.
inline constexpr std::string_view kNotRegularFile = "Not a regular file";

// The text after the first ":" with white space removed at both ends; empty without a ":".
std::string header_value(std::string_view line);

// Text inside the first pair of square brackets of a line (shortest match), if any.
std::optional<std::string> bracket_text(std::string_view line);

// The values of one row line. Unless the delimiter is the comma, a decimal comma is read as a
// point; pieces that are not numbers are dropped. Absent when no value other than NaN remains.
std::optional<std::vector<double>> parse_row(std::string_view line, char delimiter);

// The delimiter of a file, judged on its first row: tab, blank, semicolon or comma, the first
// of these that occurs; tab when none does.
char detect_delimiter(std::string_view first_row);

// Whether a file name may be imported: its extension must be exactly "csv".
bool has_csv_extension(const std::filesystem::path& path);

// The two header layouts: one line per item, or one line holding a JSON object.
enum class DataLayout { MultiLine, Json };

// Opens the file and judges its layout on its first three lines.
std::expected<DataLayout, std::string> detect_file_layout(const std::filesystem::path& path);
// Reads a data file of that layout: the header and up to eight rows. Errors are the import
// messages above or the operating system's text when the file cannot be opened or read.
std::expected<LoadedFile, std::string> read_data_file(const std::filesystem::path& path,
                                                      DataLayout layout);
// Both steps.
std::expected<LoadedFile, std::string> read_data_file(const std::filesystem::path& path);

// The same rules applied to file content held in memory.
std::expected<LoadedFile, std::string> parse_data_text(std::string_view content);

// "Import file": asks for a file, reads it and hands it to `apply_loaded_file`. A failure leaves
// the previously imported file in place.
std::expected<void, std::string> load_data_file(App& app);

// Installs a loaded file: converts its wavelength row to μm x values (the device's μm axis stands
// in for a file without wavelengths), rebuilds the imported axes and traces and keeps the file.
void apply_loaded_file(ImportedData& imported, LoadedFile file, const std::filesystem::path& path,
                       std::span<const double> device_um, bool sensor_class_100);

}  // namespace tarmel
