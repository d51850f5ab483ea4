#include "model/save_file.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "model/app.h"
#include "model/data_text.h"
#include "model/updates.h"
#include "platform/fatal.h"
#include "platform/log.h"
#include "platform/text.h"

namespace tarmel {

namespace {

constexpr const char* kTarget = "Tarmel::save_file";

using Result = std::expected<void, std::string>;

const Spectrum& nan_row() {
    static const Spectrum row(kPixelCount, std::numeric_limits<double>::quiet_NaN());
    return row;
}

std::string_view unit_text(XAxisUnit unit) {
    switch (unit) {
        case XAxisUnit::Micrometre:
            return "[um]";
        case XAxisUnit::Pixel:
            return "[pixels]";
        case XAxisUnit::Wavenumber:
            return "[cm-1]";
        case XAxisUnit::Nanometre:
            return "[nm]";
    }
    fatal("Unexpected index");
}

std::string rows_description(const App& app) {
    const SaveOptions& o = app.save_options;
    std::string text = o.include_wavelength ? "" : "!";
    text += "Wavelength ";
    text += unit_text(app.x_axes.unit);
    text += o.include_background ? ", " : ", !";
    text += "Background";
    text += o.include_reference ? ", " : ", !";
    text += "Reference, Trace*";
    return text;
}

// The bands a band-monitoring file describes: band 1, band 2 when present, band 3 only after 2.
std::size_t written_band_count(const BandMonitoring& bm) {
    if (!bm.bands[1]) {
        return 1;
    }
    return bm.bands[2] ? 3 : 2;
}

std::string bands_description(const BandMonitoring& bm) {
    std::string text;
    for (std::size_t i = 0; i < written_band_count(bm); ++i) {
        const Band& band = *bm.bands[i];
        if (i > 0) {
            text += ", ";
        }
        text += fixed3_text(band.start) + ":" + fixed3_text(band.end);
    }
    return text;
}

std::string band_columns_description(const BandMonitoring& bm) {
    std::string text = "Time [s]";
    for (std::size_t i = 0; i < written_band_count(bm); ++i) {
        text += ", MeanBand" + std::to_string(i + 1);
    }
    return text;
}

std::string capture_text(const App& app) {
    switch (app.capture_mode) {
        case CaptureMode::Burst:
            return "Burst";
        case CaptureMode::Periodic:
            return "Periodic (" + number_text(app.multi_interval_s) + " s)";
        case CaptureMode::Trigger:
            return "Triggered";
    }
    fatal("Unexpected index");
}

std::string row_line(const App& app, const std::optional<Spectrum>& values) {
    std::string line;
    if (values) {
        append_row(line, *values, delimiter_char(app.save_options.delimiter),
                   app.save_options.decimal_point == DecimalPoint::Comma);
    }
    line += '\n';
    return line;
}

Result write_row(DataWriter& writer, const App& app, const std::optional<Spectrum>& values) {
    return writer.write(row_line(app, values));
}

Result write_spectrum_row(DataWriter& writer, const App& app, const std::optional<Spectrum>& s) {
    return write_row(writer, app, spectrum_in_data_mode(app, s));
}

// `reason`, and why the take-back failed too when it did (the file may then hold a part).
std::string discarded(DataWriter& writer, std::string reason) {
    if (auto undone = writer.discard(); !undone) {
        reason += "; what was written could not be taken back: " + undone.error();
    }
    return reason;
}

// What `body` writes, finished; when either fails, everything this writer wrote is taken back.
template <typename Body>
Result write_whole(DataWriter& writer, Body&& body) {
    Result written = body(writer);
    if (written) {
        written = writer.finish();
    }
    if (!written) {
        return std::unexpected(discarded(writer, written.error()));
    }
    return {};
}

// A new file at the first free name of `name`, written by `body` and finished; or, when anything
// fails after it was made, no file at all: a file cut off midway would look like a whole one. The
// file is made by this call, so nothing that stood at the name before (another program's file, a
// link to elsewhere) is written; when the name is taken between the search and the making, the
// next free one serves. `recorded` names the file tried last, for records.
template <typename Body>
Result write_new_file(const NewFileName& name, std::optional<std::filesystem::path>& recorded,
                      Body&& body) {
    // Bounds a race with a program that keeps taking the next name.
    constexpr int kAttempts = 100;
    for (int attempt = 1;; ++attempt) {
        recorded = name.first_free();
        auto writer = DataWriter::create(*recorded);
        if (!writer) {
            if (writer.error().name_taken && attempt < kAttempts) {
                continue;
            }
            return std::unexpected(std::move(writer.error().message));
        }
        return write_whole(*writer, body);
    }
}

// Why a row could not be appended, and to which file.
struct AppendFailure {
    std::optional<std::filesystem::path> path;
    std::string reason;
};

constexpr std::string_view kTakesNoRows =
    "the file ends in part of a row that could not be taken back, so it takes no further rows";

// Cuts off the part of a row the run left in the file `writer` opened, before a row follows it.
// Only the very file the part was left in is cut, and only while the part still ends it; a file
// put at the name since is the user's and takes the row after all it holds. When the cut is
// refused, that file takes no further rows.
Result cut_part_left(DataWriter& writer, RunFile& file) {
    if (!file.part) {
        return {};
    }
    if (!writer.holds(*file.part)) {
        file = RunFile{};
        return {};
    }
    if (!file.refusal) {
        auto cut = writer.cut_off(*file.part);
        if (cut) {
            file.part.reset();
            return {};
        }
        file.refusal = std::string(kTakesNoRows) + ": " + cut.error();
    }
    return std::unexpected(*file.refusal);
}

// `line` at the end of the run's file, whole or not at all. The finished writer is returned so
// that the row can still be taken back when its partner row in another file fails.
std::expected<DataWriter, AppendFailure> append_line(
    const std::optional<std::filesystem::path>& path, RunFile& file, const std::string& line) {
    if (!path) {
        return std::unexpected(AppendFailure{path, std::string(kFilePathIsNone)});
    }
    auto writer = DataWriter::append(*path);
    if (!writer) {
        return std::unexpected(AppendFailure{path, writer.error()});
    }
    if (auto cut = cut_part_left(*writer, file); !cut) {
        return std::unexpected(AppendFailure{path, cut.error()});
    }
    // What ends the file now and is not the run's to cut (a part left in a copy the user saved
    // over ours, another program's text) would run into the row's first value: the row then
    // starts on a line of its own, leaving those bytes a line of theirs.
    const auto at_line_start = writer->at_line_start();
    if (!at_line_start) {
        return std::unexpected(AppendFailure{path, at_line_start.error()});
    }
    const std::string_view line_break = *at_line_start ? "" : "\n";
    if (auto written = write_whole(*writer,
                                   [&](DataWriter& w) -> Result {
                                       if (auto r = w.write(line_break); !r) {
                                           return r;
                                       }
                                       return w.write(line);
                                   });
        !written) {
        file.part = writer->left_behind();
        return std::unexpected(AppendFailure{path, written.error()});
    }
    return std::move(*writer);
}

// A path as the new failure records print it: quoted, or None.
std::string path_text(const std::optional<std::filesystem::path>& path) {
    return path ? quoted_path(*path) : std::string("None");
}

std::string local_start_text(const App& app) {
    return rfc3339_text(app.services.clock->local_now());
}

// What every file of spectra starts with: the header, then the x values, background and
// reference rows.
Result write_spectra_head(const App& app, DataWriter& writer, std::string_view start,
                          FileKind kind) {
    if (auto r = write_header(app, writer, start, kind); !r) {
        return r;
    }
    return write_fixed_rows(app, writer);
}

Result write_multispectra_file(App& app, const NewFileName& name) {
    return write_new_file(name, app.save_options.multi_path, [&](DataWriter& writer) -> Result {
        if (auto r = write_spectra_head(app, writer, local_start_text(app), FileKind::MultiSpectra);
            !r) {
            return r;
        }
        if (app.capture_mode != CaptureMode::Periodic) {
            const std::span<const std::uint16_t> counts = app.multi_raw;
            for (std::size_t start = 0; start < counts.size(); start += kPixelCount) {
                const auto piece =
                    counts.subspan(start, std::min(kPixelCount, counts.size() - start));
                if (auto r = write_spectrum_row(writer, app, counts_to_f64(piece)); !r) {
                    return r;
                }
            }
        }
        return {};
    });
}

Result write_band_files(App& app, const BandMonitoringNames& names) {
    SaveOptions& o = app.save_options;
    const std::string start = local_start_text(app);
    auto band = write_new_file(names.band, o.bm_path, [&](DataWriter& writer) {
        return write_header(app, writer, start, FileKind::BandMonitoring);
    });
    if (!band || !o.bm_save_raw) {
        return band;
    }
    return write_new_file(names.raw, o.bm_raw_path, [&](DataWriter& writer) {
        return write_spectra_head(app, writer, start, FileKind::BandMonitoringRaw);
    });
}

// Whether a row was written (no sample yet: nothing to write, which is no failure). With the
// raw file, a sample's band row and its raw row are written both or neither, so that the two
// files stay row for row.
std::expected<bool, AppendFailure> append_band_rows(App& app) {
    SaveOptions& o = app.save_options;
    const auto row = band_row(app.band_monitoring, delimiter_char(o.delimiter),
                              o.decimal_point == DecimalPoint::Comma);
    if (!o.bm_path) {
        return std::unexpected(AppendFailure{o.bm_path, std::string(kFilePathIsNone)});
    }
    if (!row) {
        return false;
    }
    auto band = append_line(o.bm_path, o.bm_run.file, *row + "\n");
    if (!band) {
        return std::unexpected(band.error());
    }
    if (!o.bm_save_raw) {
        return true;
    }
    auto raw = append_line(o.bm_raw_path, o.bm_run.raw_file,
                           row_line(app, spectrum_in_data_mode(app, app.latest_spectrum)));
    if (!raw) {
        AppendFailure failure = raw.error();
        if (auto undone = band->discard(); !undone) {
            failure.reason += "; the band row could not be taken back from " +
                              quoted_path(*o.bm_path) + ": " + undone.error();
            o.bm_run.file.part = band->left_behind();
        }
        return std::unexpected(failure);
    }
    return true;
}

// A capture or run that writes its rows as they come, in the save options: how its rows fared
// and the result its status line shows.
struct Series {
    SaveOptions& options;
    SeriesRun& run;
    double& saved_at;
    bool& failed;
};

Series multi_series(SaveOptions& o) {
    return {o, o.multi_run, o.multi_saved_at, o.multi_failed};
}

Series band_series(SaveOptions& o) {
    return {o, o.bm_run, o.bm_saved_at, o.bm_failed};
}

// A result the status line shows afresh, until the pointer moves after its minimum time.
void show_result(const Series& series, double now, bool failed) {
    series.saved_at = now;
    series.failed = failed;
    series.options.status_dismissed = false;
}

// The file could not be made: the series has failed from its start.
void not_created(const Series& series, double now) {
    series.run.start_failed = true;
    show_result(series, now, true);
}

void log_created(const std::optional<std::filesystem::path>& path) {
    TLOG_INFO(kTarget, "Successfully created file '{}'.", debug_path(path));
    TLOG_WARN(kTarget,
              "Next message must be that the above file was successfully saved. Otherwise error.");
}

// The outcome of one append in the run's count and the status fields. A failure is logged when
// it is the run's first or its reason differs from the last one logged, so a disk that stays full
// gives one record, not one per row; the count at the end of the run covers the rest.
void note_append(const Series& series, const std::expected<bool, AppendFailure>& outcome,
                 double now) {
    SeriesRun& run = series.run;
    if (outcome) {
        run.rows += *outcome ? 1 : 0;
        // A row lost earlier in the run keeps the cross on show.
        series.failed = run.failed();
        return;
    }
    ++run.rows;
    ++run.lost_rows;
    const AppendFailure& failure = outcome.error();
    if (run.lost_rows == 1 || run.logged_reason != failure.reason) {
        TLOG_WARN(kTarget, "Failed to append a row to file '{}': {}", path_text(failure.path),
                  failure.reason);
        run.logged_reason = failure.reason;
    }
    show_result(series, now, true);
}

// The end of a series: a success only when the file was made and every row reached it; else the
// record of how many rows of how many were lost, and where (`files`).
void finish_series(const Series& series, const std::optional<std::filesystem::path>& path,
                   const std::string& files, double now) {
    const SeriesRun& run = series.run;
    show_result(series, now, run.failed());
    if (run.failed()) {
        if (run.lost_rows > 0) {
            TLOG_WARN(kTarget, "Lost {} of {} rows of {}.", run.lost_rows, run.rows, files);
        }
        return;
    }
    TLOG_INFO(kTarget, "Successfully saved file '{}'.", debug_path(path));
}

}  // namespace

std::string software_text() {
    return "Tarmel v" + std::string(APP_VERSION);
}

void append_row(std::string& out, std::span<const double> values, char delimiter,
                bool decimal_comma) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            out += delimiter;
        }
        const std::size_t from = out.size();
        append_number_text(out, round_spectrum_value(values[i]));
        if (decimal_comma) {
            // A number text holds at most one point.
            const auto point = out.find('.', from);
            if (point != std::string::npos) {
                out[point] = ',';
            }
        }
    }
}

std::string format_row(std::span<const double> values, char delimiter, bool decimal_comma) {
    std::string out;
    out.reserve(values.size() * 8);
    append_row(out, values, delimiter, decimal_comma);
    return out;
}

std::optional<std::string> band_row(const BandMonitoring& bm, char delimiter, bool decimal_comma) {
    const Band& band1 = *bm.bands[0];
    if (bm.times.empty() || band1.history.empty()) {
        return std::nullopt;
    }
    std::string out;
    append_number_text(out, round_sample_time(bm.times.back()));
    for (std::size_t i = 0; i < kBandCount; ++i) {
        if (!bm.bands[i]) {
            break;  // band 3 counts only after band 2
        }
        if (bm.bands[i]->history.empty()) {
            continue;
        }
        out += delimiter;
        append_number_text(out, round_band_value(bm.bands[i]->history.back()));
    }
    if (decimal_comma) {
        for (char& c : out) {
            if (c == '.') {
                c = ',';
            }
        }
    }
    return out;
}

std::optional<Spectrum> spectrum_in_data_mode(const App& app, const std::optional<Spectrum>& s) {
    switch (app.save_options.data_mode) {
        case YMode::Raw:
            return s;
        case YMode::Transmission:
            return transmission(app, s);
        case YMode::Absorbance:
            return absorbance(app, s);
    }
    fatal("Unexpected index");
}

Metadata header_metadata(const App& app, std::string_view start, FileKind kind) {
    Metadata m;
    m.Software = software_text();
    m.DeviceSerialNumber = app.device_id;
    m.StartDateTime = std::string(start);
    m.ExposureTimeMs = round_exposure(app.exposure_ms);
    m.NumberOfAverages = app.averages;
    m.TraceMode = std::string(y_mode_text(app.save_options.data_mode));
    if (kind == FileKind::MultiSpectra) {
        m.CaptureMode = capture_text(app);
    }
    if (kind == FileKind::BandMonitoring) {
        m.Bands = bands_description(app.band_monitoring);
        m.Columns = band_columns_description(app.band_monitoring);
    } else {
        m.Rows = rows_description(app);
        m.Columns = "Pixel[0:" + std::to_string(kPixelCount - 1) + "]";
    }
    return m;
}

std::expected<std::string, std::string> header_text(const Metadata& m, FileKind kind,
                                                    MetadataFormat format) {
    if (format == MetadataFormat::Json) {
        auto json = metadata_to_json(m);
        if (!json) {
            return std::unexpected(json.error());
        }
        return "# " + *json + "\n#\n";
    }
    // Each value stays on its line: a line break from the instrument's serial number would add
    // a header line of its own, and the file would no longer read back.
    std::string text;
    auto line = [&text](std::string_view key, std::string_view value) {
        text += "# ";
        text += key;
        text += ": ";
        text += controls_escaped(value);
        text += '\n';
    };
    line("Software", m.Software);
    line("Device Serial Number", m.DeviceSerialNumber);
    line("Start DateTime", m.StartDateTime);
    line("Exposure Time [ms]", number_text(m.ExposureTimeMs));
    line("Number of Averages", std::to_string(m.NumberOfAverages));
    line("Trace Mode", m.TraceMode);
    if (kind == FileKind::MultiSpectra) {
        line("Capture Mode", m.CaptureMode);
    }
    if (kind == FileKind::BandMonitoring) {
        line("Bands", m.Bands);
    } else {
        line("Rows", m.Rows);
    }
    line("Columns", m.Columns);
    text += "#\n";
    return text;
}

Result write_header(const App& app, DataWriter& writer, std::string_view start, FileKind kind) {
    auto text =
        header_text(header_metadata(app, start, kind), kind, app.save_options.metadata_format);
    if (!text) {
        return std::unexpected(text.error());
    }
    return writer.write(*text);
}

Result write_fixed_rows(const App& app, DataWriter& writer) {
    const SaveOptions& o = app.save_options;
    std::optional<Spectrum> wavelengths;
    if (o.include_wavelength) {
        wavelengths = app.x_axes.current().values;
        // Only μm values carry decimals; the other units are written as whole numbers.
        if (app.x_axes.unit != XAxisUnit::Micrometre) {
            for (double& v : *wavelengths) {
                v = std::round(v);
            }
        }
    } else {
        wavelengths = nan_row();
    }
    if (auto r = write_row(writer, app, wavelengths); !r) {
        return r;
    }
    const bool background = o.include_background && app.background;
    if (auto r = write_row(writer, app, background ? app.background : nan_row()); !r) {
        return r;
    }
    const bool reference = o.include_reference && app.reference;
    return write_row(writer, app, reference ? app.reference : nan_row());
}

std::string quoted_path(const std::filesystem::path& path) {
    return debug_text(path.native());
}

std::string debug_path(const std::optional<std::filesystem::path>& path) {
    if (!path) {
        return "None";
    }
    return "Some(" + quoted_path(*path) + ")";
}

std::expected<void, std::string> save_single_spectrum(App& app) {
    SaveOptions& o = app.save_options;
    auto name = save_file_name(o, kind_word(FileKind::Spectrum), app.services.clock->local_now());
    if (!name) {
        o.single_path.reset();
        TLOG_WARN(kTarget, "{}.", name.error());
        return std::unexpected(name.error());
    }
    return write_new_file(*name, o.single_path, [&](DataWriter& writer) -> Result {
        if (auto r = write_spectra_head(app, writer, local_start_text(app), FileKind::Spectrum);
            !r) {
            return r;
        }
        for (const Trace& trace : app.traces.traces) {
            const std::optional<Spectrum> row =
                trace.visible ? spectrum_in_data_mode(app, trace.data) : nan_row();
            if (auto r = write_row(writer, app, row); !r) {
                return r;
            }
        }
        return {};
    });
}

void start_multispectra_file(App& app, double now) {
    SaveOptions& o = app.save_options;
    o.multi_run = SeriesRun{};
    const auto name =
        save_file_name(o, kind_word(FileKind::MultiSpectra), app.services.clock->local_now());
    Result made;
    if (name) {
        made = write_multispectra_file(app, *name);
    } else {
        // No file of this capture exists, so no later row may go into an earlier one.
        o.multi_path.reset();
        TLOG_WARN(kTarget, "{}.", name.error());
        made = std::unexpected(name.error());
    }
    const bool periodic = app.capture_mode == CaptureMode::Periodic;
    if (!made) {
        TLOG_ERROR(kTarget, "Failed to {} file '{}': {}", periodic ? "create" : "save",
                   debug_path(o.multi_path), escaped_text(made.error()));
        not_created(multi_series(o), now);
        return;
    }
    if (periodic) {
        log_created(o.multi_path);
        return;
    }
    // A burst or triggered series is whole with its file.
    finish_series(multi_series(o), o.multi_path, {}, now);
}

void append_multispectra_row(App& app, double now) {
    SaveOptions& o = app.save_options;
    const auto written =
        append_line(o.multi_path, o.multi_run.file,
                    row_line(app, spectrum_in_data_mode(app, app.latest_spectrum)));
    std::expected<bool, AppendFailure> outcome = true;
    if (!written) {
        outcome = std::unexpected(written.error());
    }
    note_append(multi_series(o), outcome, now);
}

void finish_multispectra_file(App& app, double now) {
    SaveOptions& o = app.save_options;
    finish_series(multi_series(o), o.multi_path, "file '" + path_text(o.multi_path) + "'", now);
}

void start_band_monitoring_files(App& app, double now) {
    SaveOptions& o = app.save_options;
    app.band_final_row_pending = false;
    o.bm_run = SeriesRun{};
    const auto names = band_monitoring_names(o, app.services.clock->local_now());
    Result made;
    if (names) {
        // The raw path is known from the start, also when no raw file is written; the files
        // made record their own paths.
        o.bm_raw_path = names->raw.first_free();
        made = write_band_files(app, *names);
    } else {
        o.bm_path.reset();
        o.bm_raw_path.reset();
        TLOG_WARN(kTarget, "{}.", names.error());
        made = std::unexpected(names.error());
    }
    if (!made) {
        TLOG_ERROR(kTarget, "Failed to create file '{}': {}", debug_path(o.bm_path),
                   escaped_text(made.error()));
        not_created(band_series(o), now);
        return;
    }
    log_created(o.bm_path);
}

void append_band_monitoring_row(App& app, double now) {
    note_append(band_series(app.save_options), append_band_rows(app), now);
}

void finish_band_monitoring_files(App& app, double now) {
    SaveOptions& o = app.save_options;
    const std::string files = o.bm_save_raw ? "files '" + path_text(o.bm_path) + "' and '" +
                                                  path_text(o.bm_raw_path) + "'"
                                            : "file '" + path_text(o.bm_path) + "'";
    finish_series(band_series(o), o.bm_path, files, now);
}

}  // namespace tarmel
