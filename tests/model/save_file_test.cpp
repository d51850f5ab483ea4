/*
 * Exercises the saving of single spectra, multi-spectra captures and band-monitoring runs, from
 * header and row text to the files on disk. SaveFile fills the App, a test calls the save
 * functions, and the outcome is read from the paths, flags and times in save_options, from the
 * files and from the captured log. Runs that grow row by row go through start, append and finish
 * in that order, while a burst is complete after start. Faults come from guard objects such as
 * FileSizeLimit and TruncateRefusal, whose scope decides which calls meet the fault. RoundTrip
 * repeats one test over several layouts and reads the files back with the loader.
 */
#include "model/save_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "captured_log.h"
#include "file_size_limit.h"
#include "files_fixture.h"
#include "model/data_text.h"
#include "model/load_file.h"
#include "truncate_refusal.h"

namespace tarmel {
namespace {

namespace fs = std::filesystem;
using testing::FilesFixture;
using testing::ramp;
using Level = spdlog::level::level_enum;

constexpr const char* kTarget = "Tarmel::save_file";
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Files hold rounded values, so what is read back equals the input after round_spectrum_value and
// not the input itself. Expected spectra in the loading tests therefore pass through here.
Spectrum rounded(const Spectrum& s) {
    Spectrum out = s;
    for (double& v : out) {
        v = round_spectrum_value(v);
    }
    return out;
}

// Builds the form that success and start records use for a path. It escapes nothing, so it matches
// debug_path only for paths made of plain printable characters without quotes or backslashes.
// Failed appends are logged with the quoted path but without the surrounding Some.
std::string quoted(const fs::path& p) {
    return "Some(\"" + p.string() + "\")";
}

// Equal texts, or where they part (a whole data file is too long to print).
::testing::AssertionResult same_text(const std::string& actual, const std::string& expected) {
    if (actual == expected) {
        return ::testing::AssertionSuccess();
    }
    // With both ends given, mismatch stops at the end of the shorter text. If one text is the
    // start of the other, the position is therefore the shorter length, which is still a valid
    // argument for substr on both.
    const auto at = static_cast<std::size_t>(
        std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end()).first -
        actual.begin());
    auto near = [at](const std::string& text) {
        // Shows up to 40 bytes starting 20 before the difference, so a difference at byte 5000
        // prints from byte 4980. The test for less than 20 keeps the unsigned subtraction from
        // wrapping round.
        return ::testing::PrintToString(text.substr(at < 20 ? 0 : at - 20, 40));
    };
    return ::testing::AssertionFailure()
           << "the texts part at byte " << at << " of " << actual.size() << " (expected "
           << expected.size() << "): " << near(actual) << " where " << near(expected)
           << " was expected";
}

// The values of a data row, as a plain reader splits it.
std::size_t value_count(const std::string& row) {
    // A row has one value more than it has tabs: two tabs make three values. The empty row needs
    // its own answer, since counting tabs would give it one value. This fits files written with
    // the tab delimiter.
    return row.empty() ? 0 : static_cast<std::size_t>(std::count(row.begin(), row.end(), '\t')) + 1;
}

TEST(FormatRow, RoundsToFourDecimalsAndWritesPlainText) {
    struct Case {
        std::vector<double> values;
        char delimiter;
        bool comma;
        const char* text;
    };
    // Rounding comes first and the text after it: 1.23456 gives 1.2346, and -0.00004 rounds to
    // zero but keeps its sign as -0. Trailing zeros go, so 2.0 is written as 2, and 1e20 is
    // written in full digits without an exponent. The comma flag changes the decimal mark alone,
    // never the delimiter.
    const Case cases[] = {
        {{1.23456, 2.0, -0.00004}, '\t', false, "1.2346\t2\t-0"},
        {{1.23456, 1.5}, ';', true, "1,2346;1,5"},
        {{65535.0, 0.012, 1e-5}, ' ', false, "65535 0.012 0"},
        {{kNaN, INFINITY, -INFINITY}, ',', false, "NaN,inf,-inf"},
        {{123456789.000049}, '\t', false, "123456789"},
        {{1e20}, '\t', true, "100000000000000000000"},
        {{}, '\t', false, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_row(c.values, c.delimiter, c.comma), c.text);
    }
}

TEST(DebugPath, QuotedWithWhatCannotPrintEscaped) {
    EXPECT_EQ(debug_path(std::nullopt), "None");
    EXPECT_EQ(debug_path(fs::path("/d/a.csv")), "Some(\"/d/a.csv\")");
    EXPECT_EQ(debug_path(fs::path("/d/a\"b\\c.csv")), "Some(\"/d/a\\\"b\\\\c.csv\")");
    // A line break or another character that cannot print, or a byte that is not UTF-8, would
    // break the record it stands in or garble it.
    EXPECT_EQ(debug_path(fs::path("/d/evil\n[2026-01-01 00:00:00.000000 +00:00] INFO x.csv")),
              "Some(\"/d/evil\\n[2026-01-01 00:00:00.000000 +00:00] INFO x.csv\")");
    // The two escapes have different forms for a reason: the byte 0xe9 is not UTF-8 here and has
    // no code point, so it appears as a byte value, while U+202E is a valid character that does
    // not print and appears by its code point.
    EXPECT_EQ(debug_path(fs::path("/d/caf\xe9\t\u202E.csv")),
              "Some(\"/d/caf\\xe9\\t\\u{202e}.csv\")");
    EXPECT_EQ(debug_path(fs::path("/d/Spektren μm.csv")), "Some(\"/d/Spektren μm.csv\")");
}

// Traces 0 and 2 are visible with data and trace 1 between them has none, so a row written at the
// wrong place shows up. Several values have more digits than a file keeps, such as the exposure
// 12.3456 and the first trace's 500.123456, which makes missing rounding visible.
class SaveFile : public FilesFixture {
  protected:
    void SetUp() override {
        // The base set-up comes first, as the lines after it fill in the App that the inherited
        // app() returns.
        FilesFixture::SetUp();
        App& a = app();
        a.x_axes = build_x_axes(ramp(1.98, 0.0016187), true);
        a.device_id = "SN-0042";
        a.exposure_ms = 12.3456;
        a.averages = 7;
        a.background = ramp(100.0, 0.5);
        a.reference = ramp(1000.0, 0.25);
        a.traces.traces[0].data = ramp(500.123456, 1.1);
        a.traces.traces[0].visible = true;
        a.traces.traces[2].data = ramp(700.5, -0.3);
        a.traces.traces[2].visible = true;
    }

    fs::path only_file() {
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(dir_)) {
            files.push_back(e.path());
        }
        EXPECT_EQ(files.size(), 1u);
        return files.empty() ? fs::path() : files.front();
    }

    // A band sample of a spectrum of values from `value` up, taken as the latest spectrum.
    void sample(double value) {
        // The spectrum and the sample must belong together, because an append writes the band row
        // from the sample and the raw row from latest_spectrum. The sample is taken against the
        // micrometre axis whatever unit is selected for display.
        app().latest_spectrum = ramp(value, 1.0);
        sample_bands(app().band_monitoring, app().latest_spectrum,
                     app().x_axes[XAxisUnit::Micrometre].values, services_.clock->monotonic_now());
    }

    // This is the start time the save functions write while the fixture's clock has not been
    // moved. RoundTrip depends on that, as it compares saved headers with records built from this
    // text.
    std::string start_ = "2026-03-14T10:00:00+01:00";
};

TEST_F(SaveFile, MultiLineHeadersOfEveryKind) {
    // With no serial number the line stays, ending in the space after the colon, so the header
    // keeps the same number of lines.
    app().device_id.clear();
    app().exposure_ms = 10.0;
    app().capture_mode = CaptureMode::Periodic;
    app().multi_interval_s = 1.0;
    const std::string common =
        "# Software: Tarmel v1.0.2\n"
        "# Device Serial Number: \n"
        "# Start DateTime: 2026-03-14T10:00:00+01:00\n"
        "# Exposure Time [ms]: 10\n"
        "# Number of Averages: 7\n"
        "# Trace Mode: Raw\n";
    const std::string rows =
        "# Rows: Wavelength [um], !Background, !Reference, Trace*\n"
        "# Columns: Pixel[0:2047]\n"
        "#\n";
    auto header = [&](FileKind kind) {
        return *header_text(header_metadata(app(), start_, kind), kind, MetadataFormat::MultiLine);
    };
    // The capture mode is Periodic for all kinds here, but its line appears in the multi-spectra
    // header alone. That gives nine header lines for a spectrum or raw file and ten for a
    // multi-spectra file, numbers the later tests count with.
    EXPECT_EQ(header(FileKind::Spectrum), common + rows);
    EXPECT_EQ(header(FileKind::BandMonitoringRaw), common + rows);
    EXPECT_EQ(header(FileKind::MultiSpectra), common + "# Capture Mode: Periodic (1 s)\n" + rows);

    auto& bm = app().band_monitoring;
    bm.bands[0]->start = 1.98;
    // The end is 3.08666..., which the header rounds to three decimals as 3.087.
    bm.bands[0]->end = 1.98 + 1.1066666666666667;
    EXPECT_EQ(header(FileKind::BandMonitoring),
              common + "# Bands: 1.980:3.087\n# Columns: Time [s], MeanBand1\n#\n");
    // The expected text shows how added bands are placed: each begins 0.01 after the end of the
    // one before and has the same width, so the second runs from 3.097 to 4.203. The third would
    // reach 5.320 but is held at 5.300.
    add_band(bm, true);
    add_band(bm, true);
    EXPECT_EQ(header(FileKind::BandMonitoring),
              common +
                  "# Bands: 1.980:3.087, 3.097:4.203, 4.213:5.300\n"
                  "# Columns: Time [s], MeanBand1, MeanBand2, MeanBand3\n#\n");
}

TEST_F(SaveFile, RowsLineFollowsAxisUnitAndIncludedRows) {
    struct Case {
        XAxisUnit unit;
        bool wavelength, background, reference;
        const char* rows;
    };
    // An exclamation mark stands before each fixed row that is left out. The unit in brackets
    // follows the axis even when the wavelength row is excluded, as the Pixel case shows.
    const Case cases[] = {
        {XAxisUnit::Micrometre, true, false, false,
         "Wavelength [um], !Background, !Reference, Trace*"},
        {XAxisUnit::Pixel, false, true, false,
         "!Wavelength [pixels], Background, !Reference, Trace*"},
        {XAxisUnit::Wavenumber, true, true, true,
         "Wavelength [cm-1], Background, Reference, Trace*"},
        {XAxisUnit::Nanometre, true, false, true,
         "Wavelength [nm], !Background, Reference, Trace*"},
    };
    for (const auto& c : cases) {
        app().x_axes.unit = c.unit;
        app().save_options.include_wavelength = c.wavelength;
        app().save_options.include_background = c.background;
        app().save_options.include_reference = c.reference;
        EXPECT_EQ(header_metadata(app(), start_, FileKind::Spectrum).Rows, c.rows);
    }
}

TEST_F(SaveFile, JsonHeaderIsTwoLinesWithTheRecord) {
    app().save_options.metadata_format = MetadataFormat::Json;
    app().capture_mode = CaptureMode::Trigger;
    auto text = header_text(header_metadata(app(), start_, FileKind::MultiSpectra),
                            FileKind::MultiSpectra, MetadataFormat::Json);
    ASSERT_TRUE(text.has_value());
    // The exposure 12.3456 is written with three decimals as 12.346. Trigger mode appears as
    // Triggered, and no interval follows it as it does for Periodic. The line break and the
    // closing "#" line are added outside the raw string, where escapes work.
    EXPECT_EQ(*text, R"(# {"Software":"Tarmel v1.0.2","DeviceSerialNumber":"SN-0042",)"
                     R"("StartDateTime":"2026-03-14T10:00:00+01:00","ExposureTimeMs":12.346,)"
                     R"("NumberOfAverages":7,"TraceMode":"Raw","CaptureMode":"Triggered",)"
                     R"("Rows":"Wavelength [um], !Background, !Reference, Trace*",)"
                     R"("Columns":"Pixel[0:2047]"})"
                     "\n#\n");
    // The app is still in Trigger mode, yet the band record has an empty CaptureMode, since that
    // field describes multi-spectra captures. Its Rows is empty too, so the JSON header would have
    // no such key.
    const Metadata band = header_metadata(app(), start_, FileKind::BandMonitoring);
    EXPECT_EQ(band.CaptureMode, "");
    EXPECT_EQ(band.Rows, "");
    EXPECT_EQ(band.Columns, "Time [s], MeanBand1");
}

TEST_F(SaveFile, SingleSaveWithHiddenTracesWritesNaNRows) {
    for (auto& t : app().traces.traces) {
        t.visible = false;
    }
    ASSERT_TRUE(save_single_spectrum(app()).has_value());
    const fs::path path = dir_ / "VESK-Spectra_2026-03-14_10-00-00.csv";
    EXPECT_EQ(app().save_options.single_path, path);
    const auto lines = read_lines(path);
    ASSERT_EQ(lines.size(), 9u + 8u);
    EXPECT_EQ(lines[8], "#");
    const std::string nan_row = format_row(Spectrum(2048, kNaN), '\t', false);
    // These lines are Background, Reference and the five traces. The first two are left out by the
    // default options, and the traces are hidden. Rows that are left out become NaN rows instead
    // of disappearing, so a row's line number always tells what it holds.
    for (std::size_t i = 10; i < 17; ++i) {
        EXPECT_EQ(lines[i], nan_row) << i;
    }
    EXPECT_EQ(lines[9], format_row(app().x_axes.current().values, '\t', false));
    EXPECT_EQ(read_text(path).back(), '\n');
    // Single saves leave the status to their caller.
    EXPECT_FALSE(app().save_options.single_failed);
    EXPECT_TRUE(std::isinf(app().save_options.single_saved_at));
}

TEST_F(SaveFile, TraceRowsFollowTheDataModeAndEmptyWhenTheyCannotBeMade) {
    app().traces.traces[1].visible = true;  // shown without data
    app().save_options.data_mode = YMode::Transmission;
    ASSERT_TRUE(save_single_spectrum(app()).has_value());
    auto lines = read_lines(*app().save_options.single_path);
    const auto t = transmission(app(), app().traces.traces[0].data);
    EXPECT_EQ(lines[12], format_row(*t, '\t', false));
    EXPECT_EQ(lines[13], "");

    services_.clock->advance(std::chrono::seconds(1));
    // Transmission needs the Reference, so without it even the trace that has data gives an empty
    // line. The save itself still succeeds.
    app().reference.reset();
    ASSERT_TRUE(save_single_spectrum(app()).has_value());
    lines = read_lines(*app().save_options.single_path);
    EXPECT_EQ(lines[12], "");  // no Reference for a computed mode
}

TEST_F(SaveFile, WavelengthRowIsWholeNumbersExceptInMicrometres) {
    app().x_axes.unit = XAxisUnit::Nanometre;
    ASSERT_TRUE(save_single_spectrum(app()).has_value());
    auto lines = read_lines(*app().save_options.single_path);
    // The second pixel lies at 1.9816187 micrometres, which is 1981.6187 nanometres and is written
    // as 1982. In micrometres the same pixel keeps four decimals, 1.9816, since whole numbers
    // would make nearly all pixels equal.
    EXPECT_EQ(lines[9].substr(0, 10), "1980\t1982\t");
    EXPECT_EQ(lines[9].find('.'), std::string::npos);

    services_.clock->advance(std::chrono::seconds(1));
    app().x_axes.unit = XAxisUnit::Micrometre;
    ASSERT_TRUE(save_single_spectrum(app()).has_value());
    lines = read_lines(*app().save_options.single_path);
    EXPECT_EQ(lines[9].substr(0, 12), "1.98\t1.9816\t");
}

TEST_F(SaveFile, TwoAutomaticSavesInOneSecondKeepBothFiles) {
    ASSERT_TRUE(save_single_spectrum(app()).has_value());
    const fs::path first = *app().save_options.single_path;
    const std::string first_text = read_text(first);
    // The clock stands still, so both saves ask for the same name. Hiding the trace makes the
    // second text differ from the first, so an overwritten first file could not pass unnoticed.
    app().traces.traces[0].visible = false;
    ASSERT_TRUE(save_single_spectrum(app()).has_value());
    const fs::path second = *app().save_options.single_path;
    EXPECT_EQ(second, dir_ / "VESK-Spectra_2026-03-14_10-00-00(1).csv");
    EXPECT_EQ(read_text(first), first_text);
    EXPECT_NE(read_text(second), first_text);
}

TEST_F(SaveFile, FileFormatChangesOnlyTheExtension) {
    ASSERT_TRUE(save_single_spectrum(app()).has_value());
    const std::string csv = read_text(*app().save_options.single_path);
    // The clock is not moved between the saves, so the start time in the header is the same and
    // the two files can be compared byte for byte. FileFormat::Json changes the extension alone;
    // the JSON header is a separate choice, metadata_format.
    app().save_options.file_format = FileFormat::Json;
    ASSERT_TRUE(save_single_spectrum(app()).has_value());
    EXPECT_EQ(app().save_options.single_path->extension(), ".json");
    EXPECT_EQ(read_text(*app().save_options.single_path), csv);
}

// What a file of each kind reads back as, for the round trips.
struct Layouts {
    MetadataFormat format;
    Delimiter delimiter;
    DecimalPoint point;
};

class RoundTrip : public SaveFile, public ::testing::WithParamInterface<Layouts> {};

TEST_P(RoundTrip, EveryReadableKindReadsBackEqual) {
    const Layouts p = GetParam();
    SaveOptions& o = app().save_options;
    o.metadata_format = p.format;
    o.delimiter = p.delimiter;
    o.decimal_point = p.point;
    o.include_background = true;

    // Builds what the loader should return, which is less than what was written: from a multi-line
    // header Rows and Columns come back empty. Wavelength is expected as "um" in both formats,
    // although the JSON text has no such key. The record is built from the current App, so this
    // must be called before a test changes the capture mode again.
    auto expected_metadata = [&](FileKind kind) {
        Metadata m = header_metadata(app(), start_, kind);
        if (p.format == MetadataFormat::MultiLine) {
            m.Rows.clear();
            m.Columns.clear();
        }
        m.Wavelength = "um";
        return m;
    };
    const Spectrum wavelengths = rounded(app().x_axes.current().values);

    // Single spectrum.
    ASSERT_TRUE(save_single_spectrum(app()).has_value());
    auto single = read_data_file(*o.single_path);
    ASSERT_TRUE(single.has_value()) << single.error();
    EXPECT_EQ(single->metadata, expected_metadata(FileKind::Spectrum));
    // The loader's rows follow the lines of the file: wavelength, Background, Reference, then
    // traces or frames from index 3 on. Rows that were written as NaN, here the excluded Reference
    // and the hidden trace 1, come back as no value at all.
    EXPECT_EQ(single->rows[0], wavelengths);
    EXPECT_EQ(single->rows[1], rounded(*app().background));
    EXPECT_FALSE(single->rows[2].has_value());
    EXPECT_EQ(single->rows[3], rounded(*app().traces.traces[0].data));
    EXPECT_FALSE(single->rows[4].has_value());
    EXPECT_EQ(single->rows[5], rounded(*app().traces.traces[2].data));

    // Burst series: two whole frames and a short one.
    app().capture_mode = CaptureMode::Burst;
    app().multi_raw.clear();
    // Makes 4101 counts, which is two frames of 2048 and 5 left over. The largest value is 4100 *
    // 7 = 28700, so it fits in 16 bits and no count wraps round.
    for (std::uint16_t i = 0; i < 2048 * 2 + 5; ++i) {
        app().multi_raw.push_back(static_cast<std::uint16_t>(i * 7));
    }
    // In Burst mode the counts are already complete, so this one call writes the whole file and
    // neither an append nor a finish follows.
    start_multispectra_file(app(), 1.0);
    ASSERT_FALSE(o.multi_failed);
    auto multi = read_data_file(*o.multi_path);
    ASSERT_TRUE(multi.has_value()) << multi.error();
    EXPECT_EQ(multi->metadata, expected_metadata(FileKind::MultiSpectra));
    EXPECT_EQ(multi->metadata.CaptureMode, "Burst");
    const std::span<const std::uint16_t> raw = app().multi_raw;
    EXPECT_EQ(multi->rows[3], counts_to_f64(raw.subspan(0, 2048)));
    EXPECT_EQ(multi->rows[4], counts_to_f64(raw.subspan(2048, 2048)));
    // The last frame must come back with just its 5 values, neither dropped nor filled up to 2048.
    EXPECT_EQ(multi->rows[5], counts_to_f64(raw.subspan(4096)));

    // Raw band-monitoring series.
    o.bm_save_raw = true;
    start_band_monitoring_files(app(), 2.0);
    ASSERT_FALSE(o.bm_failed);
    // Each pass needs a new spectrum and a new sample before the append, since one append writes
    // one row to the band file and one to the raw file. The raw rows then follow the three fixed
    // rows, from index 3 on.
    for (int i = 0; i < 3; ++i) {
        app().latest_spectrum = ramp(2000.0 + i, 0.37);
        sample_bands(app().band_monitoring, app().latest_spectrum,
                     app().x_axes[XAxisUnit::Micrometre].values, services_.clock->monotonic_now());
        append_band_monitoring_row(app(), 3.0);
        ASSERT_FALSE(o.bm_failed);
    }
    auto band_raw = read_data_file(*o.bm_raw_path);
    ASSERT_TRUE(band_raw.has_value()) << band_raw.error();
    EXPECT_EQ(band_raw->metadata, expected_metadata(FileKind::BandMonitoringRaw));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(band_raw->rows[3 + i], rounded(ramp(2000.0 + i, 0.37)));
    }
    // The band file itself is not for the Load Data page.
    EXPECT_EQ(read_data_file(*o.bm_path).error(), kCantShowBandMonitoring);
}

// Each delimiter occurs once per header format. The comma delimiter is paired with the decimal dot
// alone, because with a comma for both, a text such as 1,5 could mean one value or two.
INSTANTIATE_TEST_SUITE_P(
    Layouts, RoundTrip,
    ::testing::Values(Layouts{MetadataFormat::MultiLine, Delimiter::Tab, DecimalPoint::Dot},
                      Layouts{MetadataFormat::MultiLine, Delimiter::Space, DecimalPoint::Comma},
                      Layouts{MetadataFormat::MultiLine, Delimiter::Comma, DecimalPoint::Dot},
                      Layouts{MetadataFormat::MultiLine, Delimiter::Semicolon, DecimalPoint::Comma},
                      Layouts{MetadataFormat::Json, Delimiter::Tab, DecimalPoint::Comma},
                      Layouts{MetadataFormat::Json, Delimiter::Space, DecimalPoint::Dot},
                      Layouts{MetadataFormat::Json, Delimiter::Comma, DecimalPoint::Dot},
                      Layouts{MetadataFormat::Json, Delimiter::Semicolon, DecimalPoint::Dot}));

TEST_F(SaveFile, DefaultFilesAreOrdinaryDelimitedText) {
    ASSERT_TRUE(save_single_spectrum(app()).has_value());
    // What a plain CSV reader does: skip "#" lines, split on the delimiter, parse each field.
    std::vector<std::vector<double>> table;
    for (const auto& line : read_lines(*app().save_options.single_path)) {
        if (line.starts_with("#")) {
            continue;
        }
        std::vector<double> values;
        std::size_t start = 0;
        for (;;) {
            const auto end = line.find('\t', start);
            // On the last field end is npos, and npos - start is a very large length that substr
            // cuts down to the rest of the line. std::stod also reads the text NaN, which the
            // excluded rows consist of.
            values.push_back(std::stod(line.substr(start, end - start)));
            if (end == std::string::npos) {
                break;
            }
            start = end + 1;
        }
        table.push_back(values);
    }
    ASSERT_EQ(table.size(), 8u);
    // The comparison is exact, so the written decimals must parse back to the very doubles that
    // rounding produced.
    EXPECT_EQ(table[0], rounded(app().x_axes.current().values));
    EXPECT_TRUE(std::isnan(table[1][0]));
    EXPECT_EQ(table[3], rounded(*app().traces.traces[0].data));
}

TEST_F(SaveFile, BurstSeriesReportsAndLogsItsResult) {
    testing::CapturedLog log;
    // Three full frames become three rows, which with ten header lines and three fixed rows make
    // the sixteen lines checked below.
    app().multi_raw.assign(2048 * 3, 1000);
    start_multispectra_file(app(), 42.5);
    const SaveOptions& o = app().save_options;
    ASSERT_TRUE(o.multi_path.has_value());
    EXPECT_EQ(*o.multi_path, dir_ / "VESK-MultiSpectra_2026-03-14_10-00-00.csv");
    EXPECT_EQ(read_lines(*o.multi_path).size(), 9u + 1u + 3u + 3u);
    // The time passed to the call becomes the time of the result, and clearing status_dismissed
    // brings that result on show.
    EXPECT_EQ(o.multi_saved_at, 42.5);
    EXPECT_FALSE(o.multi_failed);
    EXPECT_FALSE(o.status_dismissed);
    EXPECT_TRUE(log.contains(Level::info, kTarget,
                             "Successfully saved file '" + quoted(*o.multi_path) + "'."));
}

TEST_F(SaveFile, PeriodicSeriesGrowsOneRowPerAppendAndReportsAtTheEnd) {
    testing::CapturedLog log;
    app().capture_mode = CaptureMode::Periodic;
    app().multi_interval_s = 2.5;
    SaveOptions& o = app().save_options;
    start_multispectra_file(app(), 1.0);
    ASSERT_TRUE(o.multi_path.has_value());
    EXPECT_EQ(read_lines(*o.multi_path).size(), 10u + 3u);
    EXPECT_EQ(read_lines(*o.multi_path)[6], "# Capture Mode: Periodic (2.5 s)");
    EXPECT_TRUE(std::isinf(o.multi_saved_at));  // no result shown yet
    EXPECT_TRUE(o.status_dismissed);
    const std::string path = quoted(*o.multi_path);
    EXPECT_TRUE(log.contains(Level::info, kTarget, "Successfully created file '" + path + "'."));
    // The warning makes the log readable when a run breaks off: a created file without a later
    // record of its saving did not end well.
    EXPECT_TRUE(log.contains(
        Level::warn, kTarget,
        "Next message must be that the above file was successfully saved. Otherwise error."));

    app().latest_spectrum = ramp(10.0, 1.0);
    append_multispectra_row(app(), 2.0);
    // Without a current spectrum the append writes an empty line and counts it as a success, so
    // the number of rows still matches the number of appends.
    app().latest_spectrum.reset();
    append_multispectra_row(app(), 3.0);
    auto lines = read_lines(*o.multi_path);
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[13], format_row(ramp(10.0, 1.0), '\t', false));
    EXPECT_EQ(lines[14], "");
    EXPECT_FALSE(o.multi_failed);
    EXPECT_TRUE(std::isinf(o.multi_saved_at));

    log.clear();
    // Finishing adds nothing to the file; it gives the run its result and its time, which the
    // appends before it left untouched.
    finish_multispectra_file(app(), 4.0);
    EXPECT_EQ(o.multi_saved_at, 4.0);
    EXPECT_FALSE(o.status_dismissed);
    EXPECT_TRUE(log.contains(Level::info, kTarget, "Successfully saved file '" + path + "'."));
    EXPECT_EQ(read_lines(*o.multi_path).size(), 15u);
}

TEST_F(SaveFile, AppendsFailWithoutRecreatingADeletedFile) {
    testing::CapturedLog log;
    app().capture_mode = CaptureMode::Periodic;
    SaveOptions& o = app().save_options;
    start_multispectra_file(app(), 1.0);
    start_band_monitoring_files(app(), 1.0);
    ASSERT_FALSE(o.multi_failed || o.bm_failed);
    fs::remove(*o.multi_path);
    fs::remove(*o.bm_path);
    // Clearing drops the records of the two starts, so that the count at the end sees just what
    // the failed appends log.
    log.clear();

    app().latest_spectrum = ramp(1.0, 1.0);
    // The flag is set by hand before each failing append, to prove that a failure puts the status
    // back on show after the user has dismissed it.
    o.status_dismissed = true;
    append_multispectra_row(app(), 5.0);
    EXPECT_TRUE(o.multi_failed);
    EXPECT_EQ(o.multi_saved_at, 5.0);
    EXPECT_FALSE(o.status_dismissed);
    EXPECT_FALSE(fs::exists(*o.multi_path));

    // The append needs a sample to have a row to write. Without one it would do nothing and report
    // success, and the deleted file would go unnoticed.
    sample_bands(app().band_monitoring, app().latest_spectrum,
                 app().x_axes[XAxisUnit::Micrometre].values, services_.clock->monotonic_now());
    o.status_dismissed = true;
    append_band_monitoring_row(app(), 6.0);
    EXPECT_TRUE(o.bm_failed);
    EXPECT_EQ(o.bm_saved_at, 6.0);
    EXPECT_FALSE(o.status_dismissed);
    EXPECT_FALSE(fs::exists(*o.bm_path));
    // Each failure says which file and why, once.
    for (const fs::path& p : {*o.multi_path, *o.bm_path}) {
        EXPECT_EQ(log.count(Level::warn, kTarget,
                            "Failed to append a row to file '\"" + p.string() +
                                "\"': No such file or directory"),
                  1u);
    }
    EXPECT_EQ(log.records().size(), 2u);

    // Missing paths fail the same way.
    o.multi_path.reset();
    o.multi_failed = false;
    append_multispectra_row(app(), 7.0);
    EXPECT_TRUE(o.multi_failed);
    EXPECT_TRUE(log.contains(Level::warn, kTarget,
                             "Failed to append a row to file 'None': File path is None"));
}

// Every failed start says why, as the single save does: the system's reason follows the record.
TEST_F(SaveFile, MissingAndReadOnlyFoldersFailEveryStart) {
    for (const fs::path& folder : {dir_ / "missing", read_only_folder()}) {
        testing::CapturedLog log;
        // Fresh options for each folder keep the failure flags and paths of the first pass from
        // passing for results of the second.
        app().save_options = default_save_options(folder);
        SaveOptions& o = app().save_options;

        auto single = save_single_spectrum(app());
        ASSERT_FALSE(single.has_value()) << folder;
        EXPECT_FALSE(single.error().empty());
        EXPECT_EQ(o.single_path->parent_path(), folder);
        if (folder == dir_ / "missing") {
            EXPECT_EQ(single.error(), "No such file or directory");
        }
        // The folder refuses every new file for the same reason.
        const std::string why = ": " + single.error();

        app().capture_mode = CaptureMode::Burst;
        start_multispectra_file(app(), 8.0);
        EXPECT_TRUE(o.multi_failed);
        EXPECT_EQ(o.multi_saved_at, 8.0);
        EXPECT_TRUE(log.contains(Level::err, kTarget,
                                 "Failed to save file '" + quoted(*o.multi_path) + "'" + why));

        app().capture_mode = CaptureMode::Periodic;
        // A periodic start fails with "create" where a burst fails with "save", because a periodic
        // file is just begun here while a burst would have been finished.
        start_multispectra_file(app(), 9.0);
        EXPECT_TRUE(log.contains(Level::err, kTarget,
                                 "Failed to create file '" + quoted(*o.multi_path) + "'" + why));

        o.status_dismissed = true;
        start_band_monitoring_files(app(), 10.0);
        EXPECT_TRUE(o.bm_failed);
        EXPECT_EQ(o.bm_saved_at, 10.0);
        EXPECT_FALSE(o.status_dismissed);
        EXPECT_TRUE(log.contains(Level::err, kTarget,
                                 "Failed to create file '" + quoted(*o.bm_path) + "'" + why));
    }
}

TEST_F(SaveFile, FullDiskFailsTheWriteAndTheFinalFlush) {
    testing::CapturedLog log;
    SaveOptions& o = app().save_options;
    app().capture_mode = CaptureMode::Periodic;
    start_multispectra_file(app(), 0.5);
    start_band_monitoring_files(app(), 0.5);
    ASSERT_TRUE(o.multi_path && o.bm_path);
    const std::string multi = read_text(*o.multi_path);
    const std::string band = read_text(*o.bm_path);
    {
        // No file may grow any more: the band file is the smaller of the two.
        testing::FileSizeLimit full(band.size());
        // A spectrum row is larger than the buffer, so the write itself fails.
        app().latest_spectrum = ramp(1.0, 1.0);
        append_multispectra_row(app(), 1.0);
        EXPECT_TRUE(o.multi_failed);

        // A band row fits in the buffer: only the flush when the file is closed can fail, and
        // that failure is a failed save too.
        sample_bands(app().band_monitoring, app().latest_spectrum,
                     app().x_axes[XAxisUnit::Micrometre].values, services_.clock->monotonic_now());
        append_band_monitoring_row(app(), 2.0);
        EXPECT_TRUE(o.bm_failed);
        EXPECT_EQ(o.bm_saved_at, 2.0);
    }
    EXPECT_EQ(log.count(Level::warn, kTarget,
                        "Failed to append a row to file '" + quoted_path(*o.multi_path) +
                            "': File too large"),
              1u);
    EXPECT_EQ(log.count(Level::warn, kTarget,
                        "Failed to append a row to file '" + quoted_path(*o.bm_path) +
                            "': File too large"),
              1u);
    // The files are compared as complete texts, so even a few bytes of a failed row would show.
    EXPECT_EQ(read_text(*o.multi_path), multi);
    EXPECT_EQ(read_text(*o.bm_path), band);
}

TEST_F(SaveFile, ARowThatFailsMidwayIsTakenBackAndTheEndReportsTheLoss) {
    testing::CapturedLog log;
    app().capture_mode = CaptureMode::Periodic;
    SaveOptions& o = app().save_options;
    start_multispectra_file(app(), 1.0);
    ASSERT_FALSE(o.multi_failed);
    const fs::path path = *o.multi_path;
    const std::string failure = "Failed to append a row to file '\"" + path.string() + "\"': ";

    app().latest_spectrum = ramp(10.0, 1.0);
    append_multispectra_row(app(), 2.0);
    // The size is taken after a row that succeeded, so it marks the end of the last whole row. The
    // failed append must bring the file back to just this size, although 100 bytes of its row
    // could be written first.
    const auto whole = fs::file_size(path);
    {
        // The disk fills 100 bytes into the next row.
        testing::FileSizeLimit full(whole + 100);
        app().latest_spectrum = ramp(20.0, 1.0);
        append_multispectra_row(app(), 3.0);
    }
    EXPECT_EQ(fs::file_size(path), whole);
    EXPECT_TRUE(o.multi_failed);
    EXPECT_EQ(o.multi_saved_at, 3.0);
    EXPECT_EQ(log.count(Level::warn, kTarget, failure + "File too large"), 1u);

    // The next row starts a line of its own, and the lost row keeps the cross on show.
    app().latest_spectrum = ramp(30.0, 1.0);
    append_multispectra_row(app(), 4.0);
    const auto lines = read_lines(path);
    ASSERT_EQ(lines.size(), 13u + 2u);
    EXPECT_EQ(lines[13], format_row(ramp(10.0, 1.0), '\t', false));
    EXPECT_EQ(lines[14], format_row(ramp(30.0, 1.0), '\t', false));
    EXPECT_EQ(read_text(path).back(), '\n');
    EXPECT_TRUE(o.multi_failed);
    // The time is still that of the failed append at 3.0, not 4.0: a row that succeeds later
    // neither clears the failure nor renews it.
    EXPECT_EQ(o.multi_saved_at, 3.0);

    log.clear();
    o.status_dismissed = true;
    finish_multispectra_file(app(), 5.0);
    EXPECT_TRUE(o.multi_failed);
    EXPECT_EQ(o.multi_saved_at, 5.0);
    EXPECT_FALSE(o.status_dismissed);
    // Three appends were made and the second was lost, hence 1 of 3. This warning takes the place
    // of the success record, which must not appear as well.
    EXPECT_TRUE(log.contains(Level::warn, kTarget,
                             "Lost 1 of 3 rows of file '\"" + path.string() + "\"'."));
    EXPECT_FALSE(
        log.contains(Level::info, kTarget, "Successfully saved file '" + quoted(path) + "'."));

    // The next capture starts with a clean count.
    start_multispectra_file(app(), 6.0);
    append_multispectra_row(app(), 7.0);
    EXPECT_FALSE(o.multi_failed);
    finish_multispectra_file(app(), 8.0);
    EXPECT_FALSE(o.multi_failed);
    EXPECT_TRUE(log.contains(Level::info, kTarget,
                             "Successfully saved file '" + quoted(*o.multi_path) + "'."));
}

TEST_F(SaveFile, AFullDiskIsLoggedOncePerReasonAndCountedAtTheEnd) {
    testing::CapturedLog log;
    app().capture_mode = CaptureMode::Periodic;
    app().latest_spectrum = ramp(10.0, 1.0);
    SaveOptions& o = app().save_options;
    start_multispectra_file(app(), 1.0);
    const fs::path path = *o.multi_path;
    enum class Disk { Free, Full, Device };
    struct Step {
        Disk disk;
        const char* logged;  // the reason of the failure record this row adds, if any
    };
    // Traced through: the first full row is logged, the next two are not, the free row logs
    // nothing, and the full row after it is still silent since the last logged reason is
    // unchanged. The device row brings a new reason, and the full row after that differs from it,
    // so three records come out of seven rows.
    const Step steps[] = {
        {Disk::Full, "File too large"},        // the first of the run
        {Disk::Full, nullptr},                 // the disk stays full
        {Disk::Full, nullptr},                 //
        {Disk::Free, nullptr},                 // a row gets through
        {Disk::Full, nullptr},                 // the same reason as the last logged
        {Disk::Device, "not a regular file"},  // another reason
        {Disk::Full, "File too large"},        // differs from the last logged again
    };
    auto failures = [&] {
        std::vector<std::string> messages;
        for (const auto& r : log.records()) {
            if (r.level == Level::warn && r.message.starts_with("Failed to append a row")) {
                messages.push_back(r.message);
            }
        }
        return messages;
    };
    std::size_t records = 0;
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        const Step& step = steps[i];
        // The device step sends the append to /dev/full by changing the path, so the run's own
        // file is not touched by it. The path is put back after the loop, because the final record
        // must name the real file.
        const fs::path file = step.disk == Disk::Device ? fs::path("/dev/full") : path;
        o.multi_path = file;
        {
            // The optional holds the limit for one append and in the Full steps alone. It allows
            // ten bytes beyond the current size, so each failing row breaks off after it has
            // begun.
            std::optional<testing::FileSizeLimit> full;
            if (step.disk == Disk::Full) {
                full.emplace(fs::file_size(path) + 10);
            }
            append_multispectra_row(app(), 2.0 + static_cast<double>(i));
        }
        EXPECT_TRUE(o.multi_failed);  // a lost row keeps the cross, successes included
        records += step.logged != nullptr;
        const auto logged = failures();
        // The total is checked after each row, so a repeated record fails at the step that wrote
        // it.
        ASSERT_EQ(logged.size(), records);
        if (step.logged) {
            EXPECT_EQ(logged.back(),
                      "Failed to append a row to file '\"" + file.string() + "\"': " + step.logged);
        }
    }
    o.multi_path = path;
    for (const auto& line : read_lines(path)) {
        // Each data line must be complete with 2048 values, the fixed rows included. A part left
        // by one of the failed rows, or an empty line, would give another count.
        EXPECT_TRUE(line.starts_with("#") || value_count(line) == 2048u);
    }
    EXPECT_EQ(read_lines(path).size(), 13u + 1u);
    finish_multispectra_file(app(), 20.0);
    // Five rows met the full disk and one the device; the single free row is the one that was
    // kept.
    EXPECT_TRUE(log.contains(Level::warn, kTarget,
                             "Lost 6 of 7 rows of file '\"" + path.string() + "\"'."));
}

TEST_F(SaveFile, ABandRowAndItsRawRowAreWrittenBothOrNeither) {
    testing::CapturedLog log;
    SaveOptions& o = app().save_options;
    o.bm_save_raw = true;
    start_band_monitoring_files(app(), 1.0);
    ASSERT_FALSE(o.bm_failed);
    const fs::path band = *o.bm_path;
    const fs::path raw = *o.bm_raw_path;
    sample(100.0);
    append_band_monitoring_row(app(), 2.0);
    ASSERT_FALSE(o.bm_failed);

    enum class Fault { RawFull, BandGone };
    struct Case {
        Fault fault;
        const char* reason;
    };
    const Case cases[] = {
        // The band row is written first and must go again when its raw row cannot follow.
        {Fault::RawFull, "File too large"},
        {Fault::BandGone, "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const auto band_size = fs::file_size(band);
        const auto raw_size = fs::file_size(raw);
        sample(200.0);
        const fs::path failing = c.fault == Fault::RawFull ? raw : band;
        if (c.fault == Fault::RawFull) {
            ASSERT_LT(band_size + 100, raw_size);  // room for the band row, not for the raw one
            testing::FileSizeLimit full(raw_size + 100);
            append_band_monitoring_row(app(), 3.0);
        } else {
            // A directory under the band file's name makes opening it for writing fail. The band
            // file is the first of the two, so the raw file must not receive its row either, which
            // the size check after the exchange confirms.
            fs::rename(band, dir_ / "kept.csv");
            fs::create_directory(band);
            append_band_monitoring_row(app(), 3.0);
            fs::remove(band);
            fs::rename(dir_ / "kept.csv", band);
        }
        EXPECT_TRUE(o.bm_failed);
        EXPECT_EQ(o.bm_saved_at, 3.0);
        // Both sizes must be as before, whichever of the two files failed. Otherwise line n of one
        // file would no longer belong to line n of the other.
        EXPECT_EQ(fs::file_size(band), band_size);
        EXPECT_EQ(fs::file_size(raw), raw_size);
        EXPECT_TRUE(log.contains(
            Level::warn, kTarget,
            "Failed to append a row to file '\"" + failing.string() + "\"': " + c.reason));
    }

    sample(300.0);
    append_band_monitoring_row(app(), 4.0);
    EXPECT_TRUE(o.bm_failed);  // rows were lost in this run
    const auto band_lines = read_lines(band);
    const auto raw_lines = read_lines(raw);
    ASSERT_EQ(band_lines.size(), 9u + 2u);
    // Nine header lines and three fixed rows come before the raw rows. The rows kept are those of
    // the samples from 100 and 300; both attempts with 200 are gone from both files.
    ASSERT_EQ(raw_lines.size(), 9u + 3u + 2u);
    EXPECT_EQ(raw_lines[12], format_row(ramp(100.0, 1.0), '\t', false));
    EXPECT_EQ(raw_lines[13], format_row(ramp(300.0, 1.0), '\t', false));

    log.clear();
    finish_band_monitoring_files(app(), 5.0);
    EXPECT_TRUE(o.bm_failed);
    EXPECT_EQ(o.bm_saved_at, 5.0);
    // A band row and its raw row count as one: four appends were made and two were lost, and the
    // record names both files because a raw file is being written.
    EXPECT_TRUE(log.contains(
        Level::warn, kTarget,
        "Lost 2 of 4 rows of files '\"" + band.string() + "\"' and '\"" + raw.string() + "\"'."));
    EXPECT_FALSE(
        log.contains(Level::info, kTarget, "Successfully saved file '" + quoted(band) + "'."));
}

TEST_F(SaveFile, AFileThatFailsWhileItIsMadeIsRemoved) {
    testing::CapturedLog log;
    SaveOptions& o = app().save_options;
    o.bm_save_raw = true;
    app().multi_raw.assign(2048 * 3, 1000);
    enum class Op { Single, Burst, Trigger, Periodic, Band };
    struct Case {
        Op op;
        const char* name;
        std::uint64_t limit;  // bytes that fit before the disk is full
    };
    // The limit decides where the writing breaks off. At 1000 bytes the band file, which is just a
    // header when it is made, fits whole, while the raw file with its fixed rows of 2048 values
    // does not.
    const Case cases[] = {
        {Op::Single, "single, in the header", 100},
        {Op::Single, "single, in the rows", 20000},
        {Op::Burst, "burst", 30000},
        {Op::Trigger, "trigger", 100},
        {Op::Periodic, "periodic, in the header", 300},
        {Op::Periodic, "periodic, in the fixed rows", 5000},
        {Op::Band, "band file", 100},
        {Op::Band, "raw file, the band file whole", 1000},
    };
    double now = 1.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new second gives each case a file name of its own, so that no case is judged by what
        // another one left.
        services_.clock->advance(std::chrono::seconds(1));
        now += 1.0;
        std::optional<fs::path> path;
        {
            testing::FileSizeLimit full(c.limit);
            switch (c.op) {
                case Op::Single: {
                    auto saved = save_single_spectrum(app());
                    ASSERT_FALSE(saved.has_value());
                    EXPECT_EQ(saved.error(), "File too large");
                    path = o.single_path;
                    break;
                }
                case Op::Burst:
                case Op::Trigger:
                case Op::Periodic:
                    app().capture_mode = c.op == Op::Burst     ? CaptureMode::Burst
                                         : c.op == Op::Trigger ? CaptureMode::Trigger
                                                               : CaptureMode::Periodic;
                    start_multispectra_file(app(), now);
                    EXPECT_TRUE(o.multi_failed);
                    EXPECT_EQ(o.multi_saved_at, now);
                    path = o.multi_path;
                    break;
                case Op::Band:
                    start_band_monitoring_files(app(), now);
                    EXPECT_TRUE(o.bm_failed);
                    EXPECT_EQ(o.bm_saved_at, now);
                    // Picks the file that should have failed: under the smaller limit the band
                    // file itself, otherwise the raw file.
                    path = c.limit < 1000 ? o.bm_path : o.bm_raw_path;
                    break;
            }
        }
        ASSERT_TRUE(path.has_value());
        EXPECT_FALSE(fs::exists(*path)) << *path;
    }
    // A band file made whole stays, though its raw file failed.
    EXPECT_EQ(read_lines(*o.bm_path).size(), 9u);
    std::size_t left = 0;
    for (const auto& e : fs::directory_iterator(dir_)) {
        // Counts everything in the folder except that band file, so leftovers under other names
        // are found too, not just those at the reported paths.
        left += e.path() != *o.bm_path;
    }
    EXPECT_EQ(left, 0u);
}

TEST_F(SaveFile, TypedNamesThatWouldLeaveTheFolderWriteNothing) {
    // The chosen folder lies two levels down, so that a name that escapes it lands in the test's
    // own folder, where the test can see it.
    const fs::path folder = dir_ / "documents" / "chosen";
    fs::create_directories(folder);
    SaveOptions& o = app().save_options;
    o.folder = folder;
    o.auto_naming = false;
    o.bm_save_raw = true;
    app().multi_raw.assign(2048, 1000);
    app().latest_spectrum = ramp(1.0, 1.0);
    // From the chosen folder, "../../escape" would land in the test's own folder, which the
    // recursive search below covers. The name "/" would lead to the root directory instead, so
    // that place is checked by name at the end.
    const char* names[] = {"../escape", "../../escape", "/", ".", "..", "sub/name"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        testing::CapturedLog log;
        o.file_name = name;
        o.bm_file_name = name;
        const std::string refusal = "Refused the file name \"" + std::string(name) +
                                    "\": a typed name must not contain \"/\" or be \".\" or \"..\"";

        auto single = save_single_spectrum(app());
        ASSERT_FALSE(single.has_value());
        EXPECT_EQ(single.error(), refusal);
        EXPECT_FALSE(o.single_path.has_value());

        for (CaptureMode mode : {CaptureMode::Burst, CaptureMode::Periodic}) {
            app().capture_mode = mode;
            // The flag is cleared for each mode, so that the failure seen afterwards is the one
            // this start reported.
            o.multi_failed = false;
            start_multispectra_file(app(), 2.0);
            EXPECT_TRUE(o.multi_failed);
            EXPECT_EQ(o.multi_saved_at, 2.0);
            EXPECT_FALSE(o.multi_path.has_value());
        }
        // After a refused start there is no path, so an append has nowhere to write and must fail
        // as well.
        append_multispectra_row(app(), 3.0);
        EXPECT_TRUE(o.multi_failed);

        o.bm_failed = false;
        start_band_monitoring_files(app(), 4.0);
        EXPECT_TRUE(o.bm_failed);
        EXPECT_EQ(o.bm_saved_at, 4.0);
        EXPECT_FALSE(o.bm_path.has_value());
        EXPECT_FALSE(o.bm_raw_path.has_value());

        // The four refusals are the single save, the burst, the periodic start and the band start.
        // The raw file adds none of its own, since the band name is refused first.
        EXPECT_EQ(log.count(Level::warn, kTarget, refusal + "."), 4u);
        EXPECT_TRUE(log.contains(Level::err, kTarget, "Failed to create file 'None': " + refusal));
        EXPECT_TRUE(log.contains(Level::err, kTarget, "Failed to save file 'None': " + refusal));
    }
    std::vector<fs::path> written;
    for (const auto& e : fs::recursive_directory_iterator(dir_)) {
        if (!e.is_directory()) {
            written.push_back(e.path());
        }
    }
    // The text after the check is evaluated just when the check fails, so front is not called on
    // an empty vector.
    EXPECT_TRUE(written.empty()) << written.front();
    EXPECT_FALSE(fs::exists("/.csv"));
    EXPECT_FALSE(fs::exists("/_raw.csv"));
}

TEST_F(SaveFile, BandRunWithoutRawFileWritesOnlyTheBandFile) {
    testing::CapturedLog log;
    SaveOptions& o = app().save_options;
    // The flag is set as if an earlier run had left a final row to write. A new start must drop
    // it, or that row would end up in the wrong file.
    app().band_final_row_pending = true;
    start_band_monitoring_files(app(), 1.0);
    EXPECT_FALSE(app().band_final_row_pending);
    ASSERT_TRUE(o.bm_path && o.bm_raw_path);
    EXPECT_EQ(*o.bm_path, dir_ / "VESK-BandMonitoring_2026-03-14_10-00-00.csv");
    // The raw path is chosen even though no raw file is made, so a set bm_raw_path does not mean
    // that the file exists.
    EXPECT_EQ(*o.bm_raw_path, dir_ / "VESK-BandMonitoring_raw_2026-03-14_10-00-00.csv");
    EXPECT_FALSE(fs::exists(*o.bm_raw_path));
    EXPECT_EQ(read_lines(*o.bm_path).size(), 9u);
    EXPECT_TRUE(log.contains(Level::info, kTarget,
                             "Successfully created file '" + quoted(*o.bm_path) + "'."));
    EXPECT_TRUE(std::isinf(o.bm_saved_at));

    // Before any sample there is no row to write, and that is a success.
    o.bm_failed = true;
    append_band_monitoring_row(app(), 2.0);
    EXPECT_FALSE(o.bm_failed);
    EXPECT_EQ(read_lines(*o.bm_path).size(), 9u);

    finish_band_monitoring_files(app(), 3.0);
    EXPECT_EQ(o.bm_saved_at, 3.0);
    EXPECT_TRUE(log.contains(Level::info, kTarget,
                             "Successfully saved file '" + quoted(*o.bm_path) + "'."));
}

TEST_F(SaveFile, BandRowsRoundTimeAndValues) {
    auto& bm = app().band_monitoring;
    add_band(bm, true);
    add_band(bm, true);
    struct Case {
        DecimalPoint point;
        Delimiter delimiter;
        double time, band1, band2, band3;
        const char* row;
    };
    // Times are rounded to one decimal and band values to the nearest half: 1234.26 becomes 1234.5
    // and 1234.24 becomes 1234. Values midway go away from zero, so -0.25 gives -0.5 and 0.75
    // gives 1.
    const Case cases[] = {
        {DecimalPoint::Dot, Delimiter::Tab, 12.345, 1234.26, 1234.24, -0.25,
         "12.3\t1234.5\t1234\t-0.5"},
        {DecimalPoint::Comma, Delimiter::Semicolon, 0.05, 0.75, 1.0, 2.0, "0,1;1;1;2"},
    };
    for (const auto& c : cases) {
        // Each list begins with an older entry that must not appear in the row, since a band row
        // is made from the latest sample alone.
        bm.times = {0.0, c.time};
        bm.bands[0]->history = {9.0, c.band1};
        bm.bands[1]->history = {9.0, c.band2};
        bm.bands[2]->history = {9.0, c.band3};
        EXPECT_EQ(band_row(bm, delimiter_char(c.delimiter), c.point == DecimalPoint::Comma), c.row);
    }
    bm.bands[1].reset();  // band 3 counts only after band 2
    EXPECT_EQ(band_row(bm, '\t', false), "0.1\t1");
    // Without a sample there is no row at all, which differs from an empty one: an append can then
    // leave the file as it is.
    bm.times.clear();
    EXPECT_FALSE(band_row(bm, '\t', false).has_value());
}

TEST_F(SaveFile, TypedBandNamesGetTheirOwnCounters) {
    SaveOptions& o = app().save_options;
    o.auto_naming = false;
    o.bm_file_name = "x";
    o.bm_save_raw = true;
    std::ofstream(dir_ / "x.csv") << "old";
    start_band_monitoring_files(app(), 1.0);
    // The band name x.csv is taken and gets a counter, while x_raw.csv is free and gets none. The
    // two names of one run therefore need not carry the same number.
    EXPECT_EQ(*o.bm_path, dir_ / "x(1).csv");
    EXPECT_EQ(*o.bm_raw_path, dir_ / "x_raw.csv");
    EXPECT_EQ(read_text(dir_ / "x.csv"), "old");
    EXPECT_EQ(read_lines(*o.bm_raw_path).size(), 12u);
}

// A link in the save folder named as the next file, dangling or pointing at someone's file, is
// taken like any file that has the name: the next free name serves, and nothing outside the
// folder is written, made or removed.
TEST_F(SaveFile, NewFilesAreMadeNewAndNeverThroughALink) {
    SaveOptions& o = app().save_options;
    o.auto_naming = false;
    o.file_name = "x";
    o.bm_file_name = "x";
    o.bm_save_raw = true;
    app().multi_raw.assign(2048, 1000);
    const fs::path outside = dir_ / "outside";
    fs::create_directory(outside);
    fs::create_directory(dir_ / "folder");
    o.folder = dir_ / "folder";
    std::ofstream(outside / "theirs.csv") << "theirs";
    // The target of this link does not exist, so a check that follows links would call the name
    // free, and creating the file would then make it outside the folder. The second link points at
    // an existing file, which such a write would overwrite.
    fs::create_symlink(outside / "nowhere.csv", o.folder / "x.csv");
    fs::create_symlink(outside / "theirs.csv", o.folder / "x_raw.csv");

    enum class Op { Single, Burst, Periodic, Band };
    const std::pair<Op, const char*> ops[] = {{Op::Single, "single"},
                                              {Op::Burst, "burst"},
                                              {Op::Periodic, "periodic"},
                                              {Op::Band, "band"}};
    // The saves run one after another in the same folder, so the later ones meet not just the
    // links but also the names the earlier ones took.
    for (const auto& [op, name] : ops) {
        SCOPED_TRACE(name);
        std::vector<fs::path> made;
        switch (op) {
            case Op::Single:
                ASSERT_TRUE(save_single_spectrum(app()).has_value());
                made = {*o.single_path};
                break;
            case Op::Burst:
            case Op::Periodic:
                app().capture_mode = op == Op::Burst ? CaptureMode::Burst : CaptureMode::Periodic;
                o.multi_failed = false;
                start_multispectra_file(app(), 1.0);
                EXPECT_FALSE(o.multi_failed);
                made = {*o.multi_path};
                break;
            case Op::Band:
                o.bm_failed = false;
                start_band_monitoring_files(app(), 1.0);
                EXPECT_FALSE(o.bm_failed);
                made = {*o.bm_path, *o.bm_raw_path};
                EXPECT_EQ(o.bm_raw_path->filename(), "x_raw(1).csv");
                break;
        }
        for (const fs::path& path : made) {
            EXPECT_EQ(path.parent_path(), o.folder) << path;
            EXPECT_NE(path.filename(), "x.csv");
            EXPECT_FALSE(fs::is_symlink(path)) << path;
            EXPECT_TRUE(read_text(path).starts_with("# Software: ")) << path;
        }
    }
    EXPECT_FALSE(fs::exists(outside / "nowhere.csv"));
    EXPECT_EQ(read_text(outside / "theirs.csv"), "theirs");
    // The links themselves must still be there with their old targets: being passed over means
    // they are neither replaced nor removed.
    EXPECT_EQ(fs::read_symlink(o.folder / "x.csv"), outside / "nowhere.csv");
    EXPECT_EQ(fs::read_symlink(o.folder / "x_raw.csv"), outside / "theirs.csv");
}

// A run's file that was swapped for a link while the run went on takes no row through it, and one
// made read-only takes none at all, also when the program runs as root: the row is lost, counted
// and logged with the reason, and the file the link points at, or the read-only one, stays as it
// was. Once the file is back, rows go on.
TEST_F(SaveFile, AppendsGoNeitherThroughALinkNorIntoAReadOnlyFile) {
    SaveOptions& o = app().save_options;
    o.bm_save_raw = true;
    app().capture_mode = CaptureMode::Periodic;
    app().latest_spectrum = ramp(10.0, 1.0);
    const fs::path outside = dir_ / "outside.csv";
    const fs::path aside = dir_ / "kept.csv";
    struct Change {
        const char* name;
        std::function<void(const fs::path&file)> make, undo;
        const char* reason;
    };
    // Each change comes with the step that reverses it, so the same run can go on afterwards. The
    // first reason is the system's usual answer when a file is opened with links not followed and
    // the name is a link.
    const Change changes[] = {
        {"swapped for a link",
         [&](const fs::path& file) {
             fs::rename(file, aside);
             fs::create_symlink(outside, file);
         },
         [&](const fs::path& file) {
             fs::remove(file);
             fs::rename(aside, file);
         },
         "Too many levels of symbolic links"},
        {"made read-only",
         [](const fs::path& file) {
             fs::permissions(
                 file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         },
         [](const fs::path& file) {
             fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
         },
         "Permission denied"},
    };
    enum class File { Multi, Band, Raw };
    const std::pair<File, const char*> files[] = {
        {File::Multi, "multi-spectra file"}, {File::Band, "band file"}, {File::Raw, "raw file"}};
    for (const Change& change : changes) {
        for (const auto& [file, name] : files) {
            // Each file is tried with each change. For the band and raw files the run is the same,
            // and the choice decides which of the two is changed.
            SCOPED_TRACE(std::string(name) + " " + change.name);
            testing::CapturedLog log;
            services_.clock->advance(std::chrono::seconds(1));
            const bool multi = file == File::Multi;
            if (multi) {
                start_multispectra_file(app(), 1.0);
            } else {
                start_band_monitoring_files(app(), 1.0);
                // A band append needs a sample to have a row. The multi-spectra append takes
                // latest_spectrum, which was set once at the top.
                sample_bands(app().band_monitoring, app().latest_spectrum,
                             app().x_axes[XAxisUnit::Micrometre].values,
                             services_.clock->monotonic_now());
            }
            const fs::path changed = file == File::Multi  ? *o.multi_path
                                     : file == File::Band ? *o.bm_path
                                                          : *o.bm_raw_path;
            const std::string kept = read_text(changed);
            std::ofstream(outside) << "theirs";
            change.make(changed);
            auto append = [&](double now) {
                if (multi) {
                    append_multispectra_row(app(), now);
                } else {
                    append_band_monitoring_row(app(), now);
                }
            };
            append(2.0);
            EXPECT_EQ(read_text(outside), "theirs");
            EXPECT_TRUE(log.contains(
                Level::warn, kTarget,
                "Failed to append a row to file '\"" + changed.string() + "\"': " + change.reason));
            change.undo(changed);
            // After the change is undone, the run's real file must hold just what it held before,
            // so the failed row has not reached it by any other way.
            EXPECT_TRUE(same_text(read_text(changed), kept));

            // The second append uses the restored file and must succeed, which gives one kept row
            // out of two.
            append(3.0);
            if (multi) {
                EXPECT_EQ(read_lines(changed).size(), 13u + 1u);
                finish_multispectra_file(app(), 4.0);
                EXPECT_TRUE(o.multi_failed);
                EXPECT_TRUE(
                    log.contains(Level::warn, kTarget,
                                 "Lost 1 of 2 rows of file '\"" + changed.string() + "\"'."));
            } else {
                // Both or neither: the band and raw files hold the one row that got through.
                EXPECT_EQ(read_lines(*o.bm_path).size(), 9u + 1u);
                EXPECT_EQ(read_lines(*o.bm_raw_path).size(), 12u + 1u);
                finish_band_monitoring_files(app(), 4.0);
                EXPECT_TRUE(o.bm_failed);
            }
            fs::remove(outside);
        }
    }
}

// A run cuts nothing but a part of its own row that it could not take back (an append-only file
// refuses the take-back), in the very file it left that part in, before its next row there. A file
// the user saved over the run's file, a named pipe put at its name, or another file linked there
// keeps every byte, and the run's later rows follow as whole rows, each on a line of its own also
// where the file ends in bytes without a line break that the run may not cut. When the cut of its
// own part is refused too, that file takes no further rows, even once a cut would work.
TEST_F(SaveFile, ARunCutsOnlyThePartOfARowItLeftInItsOwnFile) {
    app().capture_mode = CaptureMode::Periodic;
    SaveOptions& o = app().save_options;
    const fs::path theirs = dir_ / "theirs.txt";
    const fs::path aside = dir_ / "aside.txt";
    auto append = [&](double value) {
        app().latest_spectrum = ramp(value, 1.0);
        append_multispectra_row(app(), 2.0);
    };
    // A row whose take-back is refused: 5000 bytes of it stay at the end of the file.
    auto leave_part = [&](const fs::path& path) {
        // The size limit lets 5000 bytes of the row in before the write fails, and the refusal
        // then blocks the cut that would remove them. Both guards end with the function, so later
        // appends can write and cut again. The text returned is the file without the part.
        const std::string before = read_text(path);
        testing::TruncateRefusal refused;
        testing::FileSizeLimit full(before.size() + 5000);
        append(100.0);
        EXPECT_EQ(fs::file_size(path), before.size() + 5000) << "the part stays";
        return before;
    };
    // Writing a second file and renaming it over the path leaves a different file under the same
    // name, as many editors do when they save. The run therefore cannot know its own file by the
    // path alone.
    auto save_over = [&](const fs::path& path, const std::string& text) {
        std::ofstream(aside) << text;
        fs::rename(aside, path);
    };
    struct Case {
        const char* name;
        // What happens to the file at `path` during the run, after its first row; returns the
        // bytes the file holds from then on that are not the run's later rows.
        std::function<std::string(const fs::path& path)> change;
        std::size_t lost;   // rows lost along the way
        bool cuts_refused;  // the later rows' cuts are refused too
        bool takes_rows;    // the later rows reach the file
    };
    const Case cases[] = {
        {"a longer copy saved over it",
         [&](const fs::path& path) {
             const std::string text = "# my note\n" + read_text(path);
             save_over(path, text);
             return text;
         },
         0, false, true},
        {"a shorter copy saved over it",
         [&](const fs::path& path) {
             std::string text = read_text(path);
             // Drops the last line: the search begins one character before the final line break
             // and so finds the break before it. For "a\nb\n" it finds index 1 and keeps two
             // characters, "a\n".
             text.resize(text.rfind('\n', text.size() - 2) + 1);
             save_over(path, text);
             return text;
         },
         0, false, true},
        {"a named pipe with a reader, then the file put back",
         [&](const fs::path& path) {
             const std::string text = read_text(path);
             fs::rename(path, aside);
             EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
             // Opening without blocking is needed because a plain open for reading would wait for
             // a writer. With a reader in place, a row could really go into the pipe, so the read
             // that returns 0 shows that nothing was sent.
             const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
             EXPECT_GE(reader, 0);
             append(150.0);
             char byte = 0;
             EXPECT_EQ(::read(reader, &byte, 1), 0) << "nothing went into the pipe";
             ::close(reader);
             fs::remove(path);
             fs::rename(aside, path);
             return text;
         },
         1, false, true},
        {"a hard link to another file",
         [&](const fs::path& path) {
             std::string text;
             // The other file is made at least twice as long as the run's file, so cutting it back
             // to any length the run remembers would remove bytes of it and be noticed.
             while (text.size() < 2 * fs::file_size(path)) {
                 text += "someone else's line\n";
             }
             std::ofstream(theirs) << text;
             fs::remove(path);
             fs::create_hard_link(theirs, path);
             return text;
         },
         0, false, true},
        {"a take-back refused once, then a cut that works", leave_part, 1, false, true},
        {"a take-back refused, then its cut refused for good",
         [&](const fs::path& path) {
             leave_part(path);
             // The part is included in the text returned here, since the cut stays refused and the
             // part remains for good. No later row may follow it, so this is also the final
             // content.
             return read_text(path);
         },
         1, true, false},
        {"a cut refused, then a copy without the part saved over it",
         [&](const fs::path& path) {
             const std::string text = leave_part(path);
             {
                 // Under the refusal this append tries to cut the part, fails, and is lost as
                 // well. From then on the file takes no rows, but that holds for this file and not
                 // for its name, so the copy saved over it takes rows again.
                 testing::TruncateRefusal refused;
                 append(150.0);
             }
             save_over(path, text);
             return text;
         },
         2, false, true},
        {"a cut refused once, then rows while a cut would work",
         [&](const fs::path& path) {
             leave_part(path);
             {
                 testing::TruncateRefusal refused;
                 append(150.0);
             }
             // Cuts are possible again after this, yet the later rows must still be lost: one
             // refused cut settles the matter for this file.
             return read_text(path);
         },
         2, false, false},
        {"a copy that ends in the part saved over it",
         [&](const fs::path& path) {
             leave_part(path);
             // The copy ends in the same bytes as the part the run left, but it is another file.
             // Comparing the ending alone would cut it wrongly.
             const std::string text = "# my note\n" + read_text(path);
             save_over(path, text);
             return text;
         },
         1, false, true},
        {"the part cut short since, so that it no longer ends the file",
         [&](const fs::path& path) {
             leave_part(path);
             // Ten bytes less move the end of the file away from where the run left its part. The
             // rest is no longer known to be the run's own, so it stays, and the next row begins
             // on a new line.
             fs::resize_file(path, fs::file_size(path) - 10);
             return read_text(path);
         },
         1, false, true},
        {"another program's text without a line break",
         [&](const fs::path& path) {
             std::ofstream(path, std::ios::app) << "their note";
             return read_text(path);
         },
         0, false, true},
        {"another program's line with its line break",
         [&](const fs::path& path) {
             std::ofstream(path, std::ios::app) << "their line\n";
             return read_text(path);
         },
         0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::CapturedLog log;
        services_.clock->advance(std::chrono::seconds(1));
        start_multispectra_file(app(), 1.0);
        const fs::path path = *o.multi_path;
        append(10.0);
        const std::string kept = c.change(path);
        std::string rows;
        for (int i = 0; i < 2; ++i) {
            // The refusal is set up anew for each append, and in the cases that ask for it alone,
            // so it covers the cut and nothing the test does between the rows.
            std::optional<testing::TruncateRefusal> refused;
            if (c.cuts_refused) {
                refused.emplace();
            }
            append(200.0 + i);
            rows += format_row(ramp(200.0 + i, 1.0), '\t', false) + "\n";
        }
        // What the file held stays a line of its own.
        const std::string line_end = kept.empty() || kept.back() == '\n' ? "" : "\n";
        // A file that takes rows must hold its old content, a line break if it lacked one, and
        // both new rows. A file that takes none must be unchanged to the last byte.
        EXPECT_TRUE(same_text(read_text(path), c.takes_rows ? kept + line_end + rows : kept));
        if (fs::exists(theirs)) {
            EXPECT_TRUE(same_text(read_text(theirs), read_text(path)))
                << "the linked file is the file";
        }
        // A file that takes no further rows loses the two later ones too. The total in the record
        // is the first row, the rows lost along the way and these two: for the case with two lost
        // and no further rows that makes 4 of 5.
        const std::size_t lost = c.lost + (c.takes_rows ? 0 : 2);
        if (c.cuts_refused) {
            // Both later rows fail for the same reason, so it is logged once.
            EXPECT_EQ(log.count(Level::warn, kTarget,
                                "Failed to append a row to file '\"" + path.string() +
                                    "\"': the file ends in part of a row that could not be taken "
                                    "back, so it takes no further rows: Operation not permitted"),
                      1u);
        }
        finish_multispectra_file(app(), 9.0);
        EXPECT_EQ(o.multi_failed, lost > 0);
        if (lost > 0) {
            EXPECT_TRUE(log.contains(Level::warn, kTarget,
                                     "Lost " + std::to_string(lost) + " of " +
                                         std::to_string(1 + c.lost + 2) + " rows of file '\"" +
                                         path.string() + "\"'."));
        }
        fs::remove(theirs);
    }
}

// A band row whose raw row failed stays when it cannot be taken back; the next append cuts it off
// before its own row, so the band file and the raw file stay row for row.
TEST_F(SaveFile, ABandRowThatCouldNotBeTakenBackGoesBeforeTheNextRow) {
    SaveOptions& o = app().save_options;
    o.bm_save_raw = true;
    start_band_monitoring_files(app(), 1.0);
    const fs::path band = *o.bm_path;
    const fs::path raw = *o.bm_raw_path;
    sample(100.0);
    {
        testing::TruncateRefusal refused;
        // The limit is set by the raw file, which is far longer than the band file. The band row
        // therefore fits while its raw row breaks off, and the refusal then keeps the band row
        // from being taken back.
        testing::FileSizeLimit full(fs::file_size(raw) + 100);
        append_band_monitoring_row(app(), 2.0);
    }
    const auto left = read_lines(band);
    ASSERT_EQ(left.size(), 9u + 1u) << "the band row could not be taken back";
    sample(300.0);
    append_band_monitoring_row(app(), 3.0);
    const auto band_lines = read_lines(band);
    const auto raw_lines = read_lines(raw);
    ASSERT_EQ(band_lines.size(), 9u + 1u);
    ASSERT_EQ(raw_lines.size(), 12u + 1u);
    EXPECT_EQ(raw_lines[12], format_row(ramp(300.0, 1.0), '\t', false));
    // The only band row left is that of the sample from 300. Had the row from 100 stayed, this
    // line would hold it, and the band file would be one row ahead of the raw file.
    EXPECT_EQ(band_lines[9], band_row(app().band_monitoring, '\t', false));

    // Once cut, the part is no more: the row that took its place ends where the part ended (band
    // rows are often the same length), and is not taken for it by the next append.
    ASSERT_EQ(band_lines[9].size(), left[9].size());
    sample(500.0);
    append_band_monitoring_row(app(), 4.0);
    // If the run still remembered the end of the part it had cut, it would remove the row from 300
    // here and leave one band row instead of two.
    EXPECT_EQ(read_lines(band).size(), 9u + 2u);
    EXPECT_EQ(read_lines(raw).size(), 12u + 2u);
}

// The instrument's serial number goes into every header; a line break in it must not add a
// header line of its own, and the file must load again. Printable text is written as it is.
TEST_F(SaveFile, HeaderValuesKeepTheirLineWhateverTheInstrumentSends) {
    struct Case {
        const char* serial;
        const char* written;
    };
    const Case cases[] = {
        {"SN-1\n# Start DateTime: FORGED", "SN-1\\n# Start DateTime: FORGED"},
        {"SN\r\n2", "SN\\r\\n2"},
        {"A\tB\x1b[31mC\x07", "A\\tB\\u{1b}[31mC\\u{7}"},
        {"SN\u0085\u009b2", "SN\\u{85}\\u{9b}2"},
        {"SN\u2028\u2029\x7f\v\f2", "SN\\u{2028}\\u{2029}\\u{7f}\\u{b}\\u{c}2"},
        {"SN \\ \"quoted\" μm \u200b", "SN \\ \"quoted\" μm \u200b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        app().device_id = c.serial;
        for (MetadataFormat format : {MetadataFormat::MultiLine, MetadataFormat::Json}) {
            services_.clock->advance(std::chrono::seconds(1));
            app().save_options.metadata_format = format;
            ASSERT_TRUE(save_single_spectrum(app()).has_value());
            const fs::path path = *app().save_options.single_path;
            const auto lines = read_lines(path);
            auto loaded = read_data_file(path);
            ASSERT_TRUE(loaded.has_value()) << loaded.error();
            if (format == MetadataFormat::MultiLine) {
                ASSERT_EQ(lines.size(), 9u + 8u);
                EXPECT_EQ(lines[1], std::string("# Device Serial Number: ") + c.written);
                // The real start time must still be the third line. Had the line break in the
                // first serial number gone through, the forged line would stand here instead.
                EXPECT_TRUE(lines[2].starts_with("# Start DateTime: 2026-"));
                // The loader returns the escaped text from a multi-line header and does not undo
                // the escapes, while the JSON branch below gets the original characters back.
                EXPECT_EQ(loaded->metadata.DeviceSerialNumber, c.written);
            } else {
                // JSON has escapes of its own, which read back to the very text. The header
                // stays one line also for a reader that breaks lines at more than the line feed
                // (Python's str.splitlines).
                ASSERT_EQ(lines.size(), 2u + 8u);
                for (const char* breaker :
                     {"\r", "\v", "\f", "\x1c", "\x1d", "\x1e", "\u0085", "\u2028", "\u2029"}) {
                    EXPECT_EQ(lines[0].find(breaker), std::string::npos)
                        << ::testing::PrintToString(std::string(breaker));
                }
                EXPECT_EQ(loaded->metadata.DeviceSerialNumber, c.serial);
            }
        }
    }
}

}  // namespace
}  // namespace tarmel
