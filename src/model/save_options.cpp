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
        fatal(kNoDocumentsFolder);
    }
    SaveOptions options;
    options.folder = *documents;
    return options;
}

std::filesystem::path unique_file_path(const std::filesystem::path& folder, std::string_view base,
                                       std::string_view extension) {
    auto exists = [](const std::filesystem::path& p) {
        std::error_code ec;
        return std::filesystem::exists(p, ec) && !ec;
    };
    const std::string name(base);
    std::filesystem::path candidate = folder / (name + "." + std::string(extension));
    for (std::uint64_t n = 1; exists(candidate); ++n) {
        candidate = folder / (name + "(" + std::to_string(n) + ")." + std::string(extension));
    }
    return candidate;
}

std::optional<std::string> typed_name_refusal(std::string_view name) {
    if (name.find('/') == std::string_view::npos && name != "." && name != "..") {
        return std::nullopt;
    }
    return "Refused the file name " + quoted_path(std::filesystem::path(std::string(name))) +
           ": a typed name must not contain \"/\" or be \".\" or \"..\"";
}

std::expected<std::filesystem::path, std::string> save_file_path(
    const SaveOptions& options, std::string_view kind_word, const platform::LocalDateTime& now) {
    const auto ext = extension(options.file_format);
    if (options.auto_naming) {
        const std::string base = "VESK-" + std::string(kind_word) + "_" + file_timestamp(now);
        return unique_file_path(options.folder, base, ext);
    }
    if (auto refused = typed_name_refusal(options.file_name)) {
        return std::unexpected(std::move(*refused));
    }
    return unique_file_path(options.folder, options.file_name, ext);
}

std::expected<BandMonitoringPaths, std::string> band_monitoring_paths(
    const SaveOptions& options, const platform::LocalDateTime& now) {
    const auto ext = extension(options.file_format);
    if (options.auto_naming) {
        const std::string stamp = file_timestamp(now);
        auto name = [&](FileKind kind) {
            return "VESK-" + std::string(kind_word(kind)) + "_" + stamp;
        };
        return BandMonitoringPaths{
            unique_file_path(options.folder, name(FileKind::BandMonitoring), ext),
            unique_file_path(options.folder, name(FileKind::BandMonitoringRaw), ext)};
    }
    if (auto refused = typed_name_refusal(options.bm_file_name)) {
        return std::unexpected(std::move(*refused));
    }
    return BandMonitoringPaths{
        unique_file_path(options.folder, options.bm_file_name, ext),
        unique_file_path(options.folder, options.bm_file_name + "_raw", ext)};
}

}  // namespace tarmel
