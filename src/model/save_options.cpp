/*
 * Turns the save settings into the characters, words and file names that a new data file needs.
 * Automatic names are built from a kind word and a time stamp; typed names first pass a check that
 * can end the call with an error. Both become a name sequence of folder, base and extension, and
 * the disk is looked at only when the first free name of that sequence is asked for. Nothing here
 * creates a file or changes the options it is given.
 */
#include "model/save_options.h"

#include <cstdio>
#include <system_error>
#include <utility>

#include "model/data_text.h"
#include "model/save_file.h"
#include "platform/fatal.h"

namespace tarmel {

char delimiter_char(Delimiter delimiter) {
    switch (delimiter) {
        case Delimiter::Tab:
            return '\t';
        case Delimiter::Space:
            return ' ';
        case Delimiter::Comma:
            return ',';
        case Delimiter::Semicolon:
            return ';';
    }
    // Each enumerator returns above, so only a value cast from outside the enum gets here.
    fatal("Unexpected index");
}

std::string_view extension(FileFormat format) {
    switch (format) {
        case FileFormat::Json:
            return "json";
        case FileFormat::Csv:
            return "csv";
        case FileFormat::Mat:
            return "mat";
    }
    fatal("Unexpected index");
}

std::string_view kind_word(FileKind kind) {
    switch (kind) {
        case FileKind::Spectrum:
            return "Spectra";
        case FileKind::MultiSpectra:
            return "MultiSpectra";
        case FileKind::BandMonitoring:
            return "BandMonitoring";
        case FileKind::BandMonitoringRaw:
            return "BandMonitoring_raw";
    }
    fatal("Unexpected index");
}

SaveOptions default_save_options(const std::optional<std::filesystem::path>& documents) {
    if (!documents) {
        // The stop comes before the window opens, so the log file alone would leave whoever
        // started the program without a word.
        std::fprintf(stderr, "%.*s\n", static_cast<int>(kNoDocumentsFolder.size()),
                     kNoDocumentsFolder.data());
        // Control must not come back from this call, because the code below dereferences the empty
        // optional.
        fatal(kNoDocumentsFolder);
    }
    SaveOptions options;
    options.folder = *documents;
    return options;
}

std::filesystem::path unique_file_path(const std::filesystem::path& folder, std::string_view base,
                                       std::string_view extension) {
    // The status call with an error code reports a failed lookup instead of throwing, and it looks
    // at a link itself rather than its target.
    auto exists = [](const std::filesystem::path& p) {
        std::error_code ec;
        return std::filesystem::exists(std::filesystem::symlink_status(p, ec)) && !ec;
    };
    const std::string name(base);
    // The extension is appended as text, so a dot in the base survives: "run.1" gives "run.1.csv",
    // where replace_extension would drop the ".1".
    std::filesystem::path candidate = folder / (name + "." + std::string(extension));
    // With a.csv and a(1).csv present, n = 1 yields a(1).csv, which is taken, and n = 2 yields
    // a(2).csv, which is returned. The name is not reserved.
    for (std::uint64_t n = 1; exists(candidate); ++n) {
        candidate = folder / (name + "(" + std::to_string(n) + ")." + std::string(extension));
    }
    return candidate;
}

std::optional<std::string> typed_name_refusal(std::string_view name) {
    // Only the whole names "." and ".." are refused, so "a..b" passes. A leading "/" matters most:
    // joining an absolute path to the folder discards the folder.
    if (name.find('/') == std::string_view::npos && name != "." && name != "..") {
        return std::nullopt;
    }
    return "Refused the file name " + quoted_path(std::filesystem::path(std::string(name))) +
           ": a typed name must not contain \"/\" or be \".\" or \"..\"";
}

std::expected<NewFileName, std::string> save_file_name(const SaveOptions& options,
                                                       std::string_view kind_word,
                                                       const platform::LocalDateTime& now) {
    const std::string ext(extension(options.file_format));
    if (options.auto_naming) {
        return NewFileName{options.folder,
                           "VESK-" + std::string(kind_word) + "_" + file_timestamp(now), ext};
    }
    if (auto refused = typed_name_refusal(options.file_name)) {
        return std::unexpected(std::move(*refused));
    }
    return NewFileName{options.folder, options.file_name, ext};
}

std::expected<std::filesystem::path, std::string> save_file_path(
    const SaveOptions& options, std::string_view kind_word, const platform::LocalDateTime& now) {
    auto name = save_file_name(options, kind_word, now);
    if (!name) {
        return std::unexpected(std::move(name.error()));
    }
    // The answer holds only for the moment of the lookup.
    return name->first_free();
}

std::expected<BandMonitoringNames, std::string> band_monitoring_names(
    const SaveOptions& options, const platform::LocalDateTime& now) {
    const std::string ext(extension(options.file_format));
    if (options.auto_naming) {
        const std::string stamp = file_timestamp(now);
        auto name = [&](FileKind kind) {
            return NewFileName{options.folder, "VESK-" + std::string(kind_word(kind)) + "_" + stamp,
                               ext};
        };
        return BandMonitoringNames{name(FileKind::BandMonitoring),
                                   name(FileKind::BandMonitoringRaw)};
    }
    // One check covers both files, since adding "_raw" cannot bring in a "/".
    if (auto refused = typed_name_refusal(options.bm_file_name)) {
        return std::unexpected(std::move(*refused));
    }
    // Each sequence counts for itself: if only x.csv exists, the run gets x(1).csv and x_raw.csv.
    return BandMonitoringNames{NewFileName{options.folder, options.bm_file_name, ext},
                               NewFileName{options.folder, options.bm_file_name + "_raw", ext}};
}

}  // namespace tarmel
