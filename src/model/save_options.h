#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "model/y_modes.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace tarmel {

enum class Delimiter : std::uint8_t { Tab = 0, Space = 1, Comma = 2, Semicolon = 3 };
enum class DecimalPoint : std::uint8_t { Dot = 0, Comma = 1 };
// Only the extension differs: every format writes the same delimited text.
enum class FileFormat : std::uint8_t { Json = 0, Csv = 1, Mat = 2 };
enum class MetadataFormat : std::uint8_t { MultiLine = 0, Json = 1 };

// The four kinds of data file; the kind selects the header lines.
enum class FileKind : std::uint8_t { Spectrum, MultiSpectra, BandMonitoring, BandMonitoringRaw };

// The separator character between the values of a row.
char delimiter_char(Delimiter delimiter);
// "json", "csv" or "mat", without the point.
std::string_view extension(FileFormat format);
// The word of an automatic name: "Spectra", "MultiSpectra", "BandMonitoring", "BandMonitoring_raw".
std::string_view kind_word(FileKind kind);

// What a run knows of one of the files it appends to.
struct RunFile {
    // Part of a row that the run wrote into this very file and could not take back; the next
    // append to that same file cuts it off first. Another file at the name (one the user saved
    // over it) holds nothing of it and is never cut.
    std::optional<platform::WrittenPart> part;
    // Why the file with the part takes no further rows: that cut failed too, and a row written
    // now would be glued to the part.
    std::optional<std::string> refusal;
};

// How the rows of the running periodic capture or band-monitoring run fared, so that its end
// reports every lost row instead of a success.
struct SeriesRun {
    bool start_failed = false;
    std::uint64_t rows = 0;
    std::uint64_t lost_rows = 0;
    // The reason of the last failure logged: a disk that stays full is logged once, not per row.
    std::optional<std::string> logged_reason;
    // The multi-spectra file or the band file, and the raw band file.
    RunFile file;
    RunFile raw_file;

    bool failed() const { return start_failed || lost_rows > 0; }
};

// Everything the data-file writer needs besides the measurements; built once, never stored.
struct SaveOptions {
    static constexpr double kNever = -std::numeric_limits<double>::infinity();

    std::string file_name;
    std::string bm_file_name;
    std::filesystem::path folder;
    std::optional<std::filesystem::path> single_path;
    std::optional<std::filesystem::path> bm_path;
    std::optional<std::filesystem::path> bm_raw_path;
    std::optional<std::filesystem::path> multi_path;
    // Frame-clock seconds of the last shown result of each kind.
    double single_saved_at = kNever;
    double bm_saved_at = kNever;
    double multi_saved_at = kNever;
    DecimalPoint decimal_point = DecimalPoint::Dot;
    bool auto_naming = true;
    bool include_background = false;
    bool include_reference = false;
    bool background_seen = false;
    bool reference_seen = false;
    bool include_wavelength = true;
    bool status_dismissed = true;
    bool single_failed = false;
    bool bm_failed = false;
    bool multi_failed = false;
    bool bm_save_raw = false;
    MetadataFormat metadata_format = MetadataFormat::MultiLine;
    FileFormat file_format = FileFormat::Csv;
    YMode data_mode = YMode::Raw;
    Delimiter delimiter = Delimiter::Tab;
    SeriesRun multi_run;
    SeriesRun bm_run;
};

inline constexpr std::string_view kNoDocumentsFolder = "Could not find Documents folder";

// The defaults, saving into the Documents folder; without one the program cannot save anything
// and stops with kNoDocumentsFolder, on standard error as well as in the panic record.
SaveOptions default_save_options(const std::optional<std::filesystem::path>& documents);

// The first of folder/base.ext, folder/base(1).ext, folder/base(2).ext, ... that does not exist.
// A link counts as the entry it is, also when it points nowhere; an entry whose metadata cannot be
// read counts as absent.
std::filesystem::path unique_file_path(const std::filesystem::path& folder, std::string_view base,
                                       std::string_view extension);

// The name sequence of one new data file. The file is made at the first free name; when another
// program takes that name before the file is made, the next free one serves.
struct NewFileName {
    std::filesystem::path folder;
    std::string base;
    std::string extension;

    std::filesystem::path first_free() const { return unique_file_path(folder, base, extension); }
};

// Why a typed base name cannot be used, or nothing when it can. A name with "/", or "." or "..",
// would put the file outside the chosen folder (or at the root of the file system). The text
// names the refused name and serves both as the warning record and as the save's error.
std::optional<std::string> typed_name_refusal(std::string_view name);

// Path of a new single-spectrum or multi-spectra file. Automatic names carry the local time
// stamp; a name that is already taken (two saves within a second) gets the counter of typed
// names, so an earlier file is never overwritten. A typed name that `typed_name_refusal` refuses
// gives its refusal.
std::expected<std::filesystem::path, std::string> save_file_path(
    const SaveOptions& options, std::string_view kind_word, const platform::LocalDateTime& now);
// The same as a name sequence, for making the file.
std::expected<NewFileName, std::string> save_file_name(const SaveOptions& options,
                                                       std::string_view kind_word,
                                                       const platform::LocalDateTime& now);

// The band file and the raw file of one band-monitoring run; automatic names share one time stamp.
struct BandMonitoringNames {
    NewFileName band;
    NewFileName raw;
};
std::expected<BandMonitoringNames, std::string> band_monitoring_names(
    const SaveOptions& options, const platform::LocalDateTime& now);

}  // namespace tarmel
