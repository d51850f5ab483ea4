/*
 * Turns the file held in App.imported into what the Load Data page needs: plot axes, unit, trace
 * mode, selected trace, enabled modes and metadata texts. An import runs load_data_file first and
 * derives the rest in apply_import_success only if that succeeded, so a failed import leaves the
 * derived state matching the file still held. The derived fields are computed once per import,
 * whereas the mode checks read the metadata and rows at each call. The metadata texts depend on
 * their arguments alone.
 */
#include "model/loaddata.h"

#include <fmt/format.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <utility>

#include "model/app.h"
#include "model/config.h"
#include "model/load_file.h"
#include "model/main_panel_device.h"
#include "model/main_panel_saving.h"
#include "model/save_file.h"
#include "platform/log.h"
#include "platform/text.h"

namespace tarmel {

namespace {

constexpr const char* kTarget = "Tarmel::loaddata_tab";
constexpr std::string_view kNothing = "-";

bool has_row(const App& app, RowIndex row) {
    return app.imported.file.rows[static_cast<std::size_t>(row)].has_value();
}

bool has_both_rows(const App& app) {
    return has_row(app, RowIndex::Background) && has_row(app, RowIndex::Reference);
}

// The plot's x axes span the file's wavelengths and, with a calibrated instrument connected, the
// instrument's too, so that the live spectrum and the file can be compared.
void fit_plot_axes(App& app, XAxisUnit unit) {
    // The first and last values are taken as the ends, so both axes need ascending wavelengths. A
    // file over 1.0 to 2.0 μm and an instrument over 1.2 to 2.5 μm give a plot from 1.0 to 2.5 μm.
    // A file without wavelengths starts as NaN, and the instrument's ends then replace it if one
    // takes part.
    ImportedData& imported = app.imported;
    const Spectrum& file_um = imported.x_axes[XAxisUnit::Micrometre].values;
    double lo = file_um.empty() ? std::nan("") : file_um.front();
    double hi = file_um.empty() ? std::nan("") : file_um.back();
    const Spectrum& device_um = app.x_axes[XAxisUnit::Micrometre].values;
    if (app.connected && app.has_calibration && !device_um.empty()) {
        // fmin and fmax pass over a NaN operand.
        lo = std::fmin(lo, device_um.front());
        hi = std::fmax(hi, device_um.back());
    } else {
        app.latest_spectrum.reset();
    }
    imported.plot_x_axes = build_x_axes(evenly_spaced(lo, hi, kPixelCount), app.sensor_class_100);
    imported.plot_x_axes[XAxisUnit::Micrometre].range = {lo, hi};
    // Set last, because the assignment from build_x_axes replaces the whole object, its unit
    // included.
    imported.plot_x_axes.unit = unit;
}

// The offset at the end of a text that reads as RFC 3339: "Z" or "+hh:mm" / "-hh:mm".
std::chrono::minutes written_offset(std::string_view text) {
    // The length test also keeps size() - 6 from wrapping around, which would make substr throw.
    if (text.ends_with('Z') || text.ends_with('z') || text.size() < 6) {
        return std::chrono::minutes{0};
    }
    // The digits are read at fixed places without a check, so the text must have parsed as RFC
    // 3339 before. The sign goes on the total: "-05:30" gives 5 * 60 + 30 = 330, then -330
    // minutes.
    const std::string_view tail = text.substr(text.size() - 6);
    const int hours = (tail[1] - '0') * 10 + (tail[2] - '0');
    const int minutes = (tail[4] - '0') * 10 + (tail[5] - '0');
    const int total = hours * 60 + minutes;
    return std::chrono::minutes{tail[0] == '-' ? -total : total};
}

std::string count_text(std::uint32_t count) {
    return count == 0 ? std::string(kNothing) : std::to_string(count);
}

// A value from the file as one screen line: a line break in it would start a line of its own.
std::string text_or_nothing(const std::string& text) {
    return text.empty() ? std::string(kNothing) : display_text(text);
}

}  // namespace

void import_data_file(App& app, double now) {
    ImportedData& imported = app.imported;
    if (auto loaded = load_data_file(app); !loaded) {
        imported.status_text = std::move(loaded.error());
        imported.loaded_at = now;
        imported.load_failed = true;
        // A dismissal belongs to the previous result; left set, it would carry over to this new
        // message.
        app.save_options.status_dismissed = false;
        // The path is the file still shown (empty before the first import).
        TLOG_WARN(kTarget, "When loading file '{}': {}", quoted_path(imported.file_path),
                  escaped_text(imported.status_text));
        return;
    }
    apply_import_success(app, now);
}

void apply_import_success(App& app, double now) {
    ImportedData& imported = app.imported;
    const Metadata& metadata = imported.file.metadata;
    app.loaddata_shows_logo = false;
    TLOG_INFO(kTarget, "Successfully loaded file '{}'", quoted_path(imported.file_path));
    // The settings come from the metadata just stored, so this must follow a successful load.
    if (imported.import_settings) {
        take_over_file_settings(app);
    }
    imported.has_background = has_row(app, RowIndex::Background);
    imported.has_reference = has_row(app, RowIndex::Reference);
    const XAxisUnit unit = unit_from_wavelength_text(metadata.Wavelength);
    imported.x_axes.unit = unit;
    imported.y_modes.mode = mode_from_trace_mode_text(metadata.TraceMode);
    // Stops at the lowest index with data. If no trace holds data, the earlier selection stays.
    for (std::size_t i = 0; i < kTraceCount; ++i) {
        if (trace_at(imported.traces, i).data) {
            imported.traces.current = static_cast<std::uint8_t>(i);
            break;
        }
    }
    fit_plot_axes(app, unit);
    imported.loaded_at = now;
    imported.load_failed = false;
    app.save_options.status_dismissed = false;
}

// A NaN exposure from the file ends up as the lower bound. The clamp also covers bg_ref_averages,
// which the file does not set.
void take_over_file_settings(App& app) {
    const Metadata& metadata = app.imported.file.metadata;
    app.exposure_ms = metadata.ExposureTimeMs;
    app.averages = metadata.NumberOfAverages;
    clamp_device_settings(app);
}

// The match is exact and case-sensitive, so "NM" or an empty text gives micrometres.
XAxisUnit unit_from_wavelength_text(std::string_view text) {
    if (text == "nm") {
        return XAxisUnit::Nanometre;
    }
    if (text == "cm-1") {
        return XAxisUnit::Wavenumber;
    }
    if (text == "pixels") {
        return XAxisUnit::Pixel;
    }
    return XAxisUnit::Micrometre;
}

YMode mode_from_trace_mode_text(std::string_view text) {
    return y_mode_from_text(text).value_or(YMode::Raw);
}

// One row is not enough: an "Absorbance" file with a Background but no Reference cannot be shown
// raw.
bool imported_raw_mode_enabled(const App& app) {
    const std::string& mode = app.imported.file.metadata.TraceMode;
    return !app.loaddata_shows_logo &&
           ((mode != "Absorbance" && mode != "Transmission") || has_both_rows(app));
}

// Only the exact text "Raw" asks for both rows here; an empty or unknown trace mode leaves these
// modes enabled, and the raw one too.
bool imported_derived_modes_enabled(const App& app) {
    return !app.loaddata_shows_logo &&
           (app.imported.file.metadata.TraceMode != "Raw" || has_both_rows(app));
}

// The labels are views of string literals and the values own their text, so the rows may outlive
// the metadata.
std::array<MetadataRow, kMetadataRowCount> imported_metadata_rows(const Metadata& metadata) {
    return {{
        {"DateTime:", start_date_time_text(metadata.StartDateTime)},
        {"Exposure Time [ms]:", exposure_text(metadata.ExposureTimeMs)},
        {"Number of\naverages:", count_text(metadata.NumberOfAverages)},
        {"Trace Mode:", text_or_nothing(metadata.TraceMode)},
        // Single-spectrum files carry no capture mode.
        {"Capture Mode:",
         metadata.CaptureMode.empty() ? "Single" : display_text(metadata.CaptureMode)},
        {"Wavelength Unit:", text_or_nothing(metadata.Wavelength)},
    }};
}

std::string start_date_time_text(std::string_view rfc3339) {
    using namespace std::chrono;
    const auto instant = parse_rfc3339(rfc3339);
    if (!instant) {
        return std::string(kNothing);
    }
    // Read only after the parse succeeded, since written_offset relies on a well-formed ending.
    const minutes offset = written_offset(rfc3339);
    // Adding the offset to the UTC instant restores the clock time as written: 10:00 at +01:00 is
    // 09:00 UTC, and 60 minutes bring it back to 10:00.
    const sys_seconds local = instant->seconds + offset;
    // floor rounds towards the past, so the time of day stays non-negative for dates before 1970
    // too.
    const auto day = floor<days>(local);
    const year_month_day ymd{day};
    const hh_mm_ss<seconds> time{local - day};
    // The sign is printed separately; dividing a negative offset would put a minus into the hours
    // and the minutes. 330 splits into 05 and 30, and "Z" reads "+00:00".
    const auto offset_minutes = std::abs(offset.count());
    return fmt::format("{:04}-{:02}-{:02}\n{:02}:{:02}:{:02} {}{:02}:{:02}",
                       static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                       static_cast<unsigned>(ymd.day()), time.hours().count(),
                       time.minutes().count(), time.seconds().count(),
                       offset.count() < 0 ? '-' : '+', offset_minutes / 60, offset_minutes % 60);
}

std::string exposure_text(double ms) {
    if (ms == 0.0) {
        return std::string(kNothing);
    }
    // NaN and the infinities are spelled out here, so to_chars below only meets finite values.
    if (std::isnan(ms)) {
        return "NaN";
    }
    if (std::isinf(ms)) {
        return ms > 0 ? "inf" : "-inf";
    }
    // Plain digits, never an exponent: the shortest fixed-point text that reads back exactly.
    char buffer[400];
    // The longest fixed form of a double needs fewer than 330 characters, so the buffer suffices
    // and the error code goes unread. 1e-7 becomes "0.0000001".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, ms, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

// Supplies only the load's own minimum time; result_status_visible decides.
bool load_status_visible(double loaded_at, double now, bool dismissed) {
    return result_status_visible(loaded_at, now, dismissed, kLoadStatusMinSeconds);
}

}  // namespace tarmel
