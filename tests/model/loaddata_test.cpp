/*
 * Exercises the import of a measurement file and the small text, unit and visibility functions
 * behind the page that shows it. The plain tests feed values straight into those functions. The
 * fixture tests produce a file, either by saving the App's own spectrum or by writing text, put
 * its path into the fake desktop's file_to_pick, call import_data_file with a time in seconds, and
 * then inspect app().imported, the App's settings and the captured log. The pick must be in place
 * before each import, because an empty one makes the import fail with "No file selected". A later
 * failure still refers to the file imported before it, so several tests run two imports in a row.
 */
#include "model/loaddata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>

#include "captured_log.h"
#include "files_fixture.h"
#include "model/imported_data.h"
#include "model/load_file.h"
#include "model/metadata.h"
#include "model/save_file.h"

namespace tarmel {
namespace {

namespace fs = std::filesystem;
using spdlog::level::info;
using spdlog::level::warn;

// Serves both as an exposure that has no decimal form and, negated, as the load time that means no
// import has happened yet.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Default metadata yields a dash in each row except Capture Mode, which falls back to "Single".
// The order of labels, placeholders and values is the row order, and the index checks on the
// forged rows further down rely on it too.
TEST(ImportedMetadataRows, PlaceholdersBeforeAnyImportAndValuesAfter) {
    const auto empty = imported_metadata_rows(Metadata{});
    const char* labels[] = {"DateTime:",   "Exposure Time [ms]:", "Number of\naverages:",
                            "Trace Mode:", "Capture Mode:",       "Wavelength Unit:"};
    const char* placeholders[] = {"-", "-", "-", "-", "Single", "-"};
    // The expected arrays hold six entries each, so a larger kMetadataRowCount needs new entries
    // here, or the loop reads past their end.
    for (std::size_t i = 0; i < kMetadataRowCount; ++i) {
        EXPECT_EQ(empty[i].label, labels[i]);
        EXPECT_EQ(empty[i].value, placeholders[i]) << labels[i];
    }

    Metadata m;
    // The fraction .120 is dropped, and date and time land on two lines inside the one value.
    m.StartDateTime = "2026-03-14T10:00:00.120+01:00";
    m.ExposureTimeMs = 0.012;
    m.NumberOfAverages = 4;
    m.TraceMode = "Transmission";
    m.CaptureMode = "Periodic (1 s)";
    m.Wavelength = "cm-1";
    const auto rows = imported_metadata_rows(m);
    const char* values[] = {
        "2026-03-14\n10:00:00 +01:00", "0.012", "4", "Transmission", "Periodic (1 s)", "cm-1"};
    for (std::size_t i = 0; i < kMetadataRowCount; ++i) {
        EXPECT_EQ(rows[i].value, values[i]) << labels[i];
    }

    // The texts come from the file: each stays one line on screen, whatever it holds.
    m.TraceMode = "Raw\nForged";
    // Carriage return and escape are replaced one for one, which gives two U+FFFD. The rest of the
    // terminal sequence, "[2J", is printable and stays.
    m.CaptureMode = "Burst\r\x1b[2J";
    // U+2028 is a line separator that takes three bytes in UTF-8, yet it must give a single
    // replacement character. Replacing byte by byte would fail here.
    m.Wavelength = "um\u2028x";
    const auto forged = imported_metadata_rows(m);
    EXPECT_EQ(forged[3].value, "Raw\uFFFDForged");
    EXPECT_EQ(forged[4].value, "Burst\uFFFD\uFFFD[2J");
    EXPECT_EQ(forged[5].value, "um\uFFFDx");
}

// The clock time is kept as written and only fractions of a second are cut off; "Z" is spelled out
// as +00:00, and a space may stand in for the "T". Text that is empty, has no offset, names a day
// that does not exist such as 30 February, or uses another layout gives the dash.
TEST(StartDateTimeText, ShownInTheOffsetItWasWrittenIn) {
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"2026-03-14T10:00:00+01:00", "2026-03-14\n10:00:00 +01:00"},
        // Near midnight the date stays the one written, not the UTC date.
        {"2026-01-01T00:30:00.5-05:30", "2026-01-01\n00:30:00 -05:30"},
        {"2025-12-31T23:59:59Z", "2025-12-31\n23:59:59 +00:00"},
        {"2026-03-14 10:00:00+01:00", "2026-03-14\n10:00:00 +01:00"},
        {"", "-"},
        {"2026-03-14T10:00:00", "-"},
        {"2026-02-30T10:00:00+01:00", "-"},
        {"14.03.2026 10:00", "-"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(start_date_time_text(c.text), c.shown) << c.text;
    }
}

// Small values are written out without an exponent, so 1e-7 becomes "0.0000001", and whole numbers
// carry no decimal point. Zero of either sign counts as not set and shows the dash, while NaN and
// infinity are shown as words.
TEST(ExposureText, ShortestPlainDecimal) {
    struct Case {
        double ms;
        const char* shown;
    };
    const Case cases[] = {{10, "10"}, {0.012, "0.012"}, {2000.5, "2000.5"},    {1e-7, "0.0000001"},
                          {0, "-"},   {-0.0, "-"},      {std::nan(""), "NaN"}, {kInf, "inf"}};
    for (const Case& c : cases) {
        EXPECT_EQ(exposure_text(c.ms), c.shown) << c.ms;
    }
}

// The match is on the whole text and is case-sensitive: "NM" and "pixel" are not recognised.
// Anything unrecognised falls back to micrometres for the unit and to Raw for the mode, so a
// header with odd text still gives a usable page.
TEST(FileTexts, UnitAndModeAreNamedExactly) {
    EXPECT_EQ(unit_from_wavelength_text("nm"), XAxisUnit::Nanometre);
    EXPECT_EQ(unit_from_wavelength_text("cm-1"), XAxisUnit::Wavenumber);
    EXPECT_EQ(unit_from_wavelength_text("pixels"), XAxisUnit::Pixel);
    for (const char* other : {"um", "Default", "", "NM", "pixel", "cm⁻¹"}) {
        EXPECT_EQ(unit_from_wavelength_text(other), XAxisUnit::Micrometre) << other;
    }
    EXPECT_EQ(mode_from_trace_mode_text("Absorbance"), YMode::Absorbance);
    EXPECT_EQ(mode_from_trace_mode_text("Transmission"), YMode::Transmission);
    for (const char* other : {"Raw", "", "transmission", "Pixel Counts"}) {
        EXPECT_EQ(mode_from_trace_mode_text(other), YMode::Raw) << other;
    }
}

TEST(LoadStatusVisible, ThreeSecondsThenUntilThePointerMoves) {
    // With the flag true the limit is inclusive: 13.0 - 10.0 is exactly 3 seconds and still shows,
    // 3.01 does not. With the flag false the status stays, here after 90 seconds.
    EXPECT_TRUE(load_status_visible(10.0, 13.0, true));
    EXPECT_FALSE(load_status_visible(10.0, 13.01, true));
    EXPECT_TRUE(load_status_visible(10.0, 100.0, false));
    // No import yet: a save elsewhere that cleared the shared flag must not announce a load.
    EXPECT_FALSE(load_status_visible(-kInf, 100.0, false));
}

// Shared ground for the import tests: a connected, calibrated instrument and one visible trace,
// plus helpers that create a file and select it in one step. Tests change app() afterwards to
// leave this default state.
class Import : public testing::FilesFixture {
  protected:
    void SetUp() override {
        FilesFixture::SetUp();
        // A calibrated instrument of class 100 with wavelengths from 1.98 μm.
        app().x_axes = build_x_axes(testing::ramp(1.98, 0.0016187), true);
        app().connected = true;
        app().has_calibration = true;
        app().traces.traces[0].data = testing::ramp(100.0, 1.0);
        app().traces.traces[0].visible = true;
    }
    // Saves the App's single spectrum and offers it to the open dialog.
    fs::path save_and_pick() {
        EXPECT_TRUE(save_single_spectrum(app()).has_value());
        // Moves the clock on after every save, so tests that save in a loop do not save twice at
        // the same clock time.
        services_.clock->advance(std::chrono::seconds(1));
        services_.desktop->file_to_pick = *app().save_options.single_path;
        return *app().save_options.single_path;
    }
    fs::path write_and_pick(const std::string& name, const std::string& text) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before an import opens it. Opening also truncates, so the same name can be
        // written again in a loop.
        std::ofstream(dir_ / name) << text;
        services_.desktop->file_to_pick = dir_ / name;
        return dir_ / name;
    }
    // GoogleTest builds a new fixture for each test, so records do not carry over from one test to
    // the next. Within a test they add up until clear() is called.
    testing::CapturedLog log;
};

TEST_F(Import, SuccessSetsThePageUpForTheFile) {
    app().background = Spectrum(2048, 50.0);
    app().reference = Spectrum(2048, 1050.0);
    app().save_options.include_background = true;
    app().save_options.include_reference = true;
    app().save_options.data_mode = YMode::Transmission;
    app().x_axes.unit = XAxisUnit::Nanometre;
    // Only the second trace holds data.
    app().traces.traces[0].data.reset();
    app().traces.traces[1].data = testing::ramp(300.0, 1.0);
    app().traces.traces[1].visible = true;
    app().latest_spectrum = Spectrum(2048, 7.0);
    const fs::path path = save_and_pick();
    // Set after the save, so that finding it false later can only be the work of the import.
    app().save_options.status_dismissed = true;

    import_data_file(app(), 42.0);
    const ImportedData& imported = app().imported;
    EXPECT_FALSE(app().loaddata_shows_logo);
    EXPECT_EQ(imported.file_path, path);
    EXPECT_TRUE(imported.has_background);
    EXPECT_TRUE(imported.has_reference);
    EXPECT_EQ(imported.x_axes.unit, XAxisUnit::Nanometre);
    EXPECT_EQ(imported.plot_x_axes.unit, XAxisUnit::Nanometre);
    EXPECT_EQ(imported.y_modes.mode, YMode::Transmission);
    // The selection moves to index 1, the trace that holds data in the file.
    EXPECT_EQ(imported.traces.current, 1);
    EXPECT_EQ(imported.loaded_at, 42.0);
    EXPECT_FALSE(imported.load_failed);
    EXPECT_FALSE(app().save_options.status_dismissed);
    // A calibrated instrument is connected: its live spectrum stays for comparison.
    EXPECT_TRUE(app().latest_spectrum.has_value());
    EXPECT_TRUE(log.contains(info, "Tarmel::loaddata_tab",
                             "Successfully loaded file '\"" + path.string() + "\"'"));
    // The count also covers the save made by save_and_pick, so saving must not add a record to
    // this log.
    EXPECT_EQ(log.records().size(), 1u);
}

// The saved file has no data for its trace, which still counts as a successful import. With
// nothing to select, the earlier index 3 is left alone.
TEST_F(Import, WithoutSelectedTraceDataTheSelectionStays) {
    app().imported.traces.current = 3;
    app().traces.traces[0].data.reset();
    save_and_pick();
    import_data_file(app(), 1.0);
    EXPECT_FALSE(app().loaddata_shows_logo);
    EXPECT_EQ(app().imported.traces.current, 3);
}

TEST_F(Import, PlotRangeSpansFileAndCalibratedInstrument) {
    // The file's wavelengths: 1.5 to 4 μm; the instrument's: 1.98 to about 5.29 μm.
    std::string text =
        "# Software: Tarmel v1.0.2\n# Device Serial Number: A\n# Start DateTime: x\n"
        "# Exposure Time [ms]: 10\n# Number of Averages: 1\n# Trace Mode: Raw\n"
        "# Rows: Wavelength [um], !Background, !Reference, Trace*\n# Columns: Pixel[0:2]\n#\n"
        "1.5\t2.5\t4\nNaN\nNaN\n1\t2\t3\n";
    // The upper end of the instrument's axis, 1.98 + 2047 × 0.0016187, or about 5.29.
    const double device_last = app().x_axes[XAxisUnit::Micrometre].values.back();
    struct Case {
        bool connected, calibrated;
        double lo, hi;
        bool live_kept;
    };
    // The plot covers the union of both ranges, from min(1.5, 1.98) to max(4, 5.29), only while
    // the instrument is both connected and calibrated. If either is missing, the file's 1.5 to 4
    // stands alone and the live spectrum is dropped.
    for (const Case c : {Case{true, true, 1.5, device_last, true}, Case{false, true, 1.5, 4, false},
                         Case{true, false, 1.5, 4, false}}) {
        SCOPED_TRACE(::testing::Message() << c.connected << c.calibrated);
        app().connected = c.connected;
        app().has_calibration = c.calibrated;
        // Has to be set again for each case, since an import without a usable instrument clears
        // it.
        app().latest_spectrum = Spectrum(2048, 7.0);
        write_and_pick("short.csv", text);
        import_data_file(app(), 1.0);
        const XAxes& plot = app().imported.plot_x_axes;
        EXPECT_EQ(plot[XAxisUnit::Micrometre].range, (Range{c.lo, c.hi}));
        // The file has three pixels, but the plot axis is filled to the full pixel count, with its
        // first and last values exactly on the range ends.
        EXPECT_EQ(plot[XAxisUnit::Micrometre].values.size(), kPixelCount);
        EXPECT_EQ(plot[XAxisUnit::Micrometre].values.front(), c.lo);
        EXPECT_EQ(plot[XAxisUnit::Micrometre].values.back(), c.hi);
        // The other units keep the sensor class's full ranges.
        EXPECT_EQ(plot[XAxisUnit::Nanometre].range, (Range{1980, 5300}));
        EXPECT_EQ(plot.unit, XAxisUnit::Micrometre);
        EXPECT_EQ(app().latest_spectrum.has_value(), c.live_kept);
    }
}

TEST_F(Import, SettingsTakenOverAreClampedIntoTheAllowedRanges) {
    struct Case {
        double exposure;
        std::uint32_t averages;
        double expected_exposure;
        std::uint32_t expected_averages;
    };
    // Limits are 0.012 to 2000 ms for the exposure and 1 to 100 for the averages. In the second
    // case 5000 becomes 2000 and 500 becomes 100; each value is clamped on its own.
    const Case cases[] = {
        {12.5, 4, 12.5, 4},
        {5000, 500, 2000, 100},
        // A header whose numbers do not read gives 0 and 0: the lower bounds.
        {0, 0, 0.012, 1},
        {0.001, 1, 0.012, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exposure);
        app().exposure_ms = c.exposure;
        app().averages = c.averages;
        save_and_pick();
        // 77 and 7 match no expected result, so they reveal whether the import wrote the settings
        // or left them.
        app().exposure_ms = 77;
        app().averages = 7;
        app().imported.import_settings = true;
        import_data_file(app(), 1.0);
        EXPECT_EQ(app().exposure_ms, c.expected_exposure);
        EXPECT_EQ(app().averages, c.expected_averages);

        // "⟳" takes them over again whatever the check box says.
        app().imported.import_settings = false;
        app().exposure_ms = 77;
        app().averages = 7;
        import_data_file(app(), 2.0);
        EXPECT_EQ(app().exposure_ms, 77);
        EXPECT_EQ(app().averages, 7u);
        // Works without another import because the file's metadata stays in app().imported, and it
        // applies the same clamping.
        take_over_file_settings(app());
        EXPECT_EQ(app().exposure_ms, c.expected_exposure);
        EXPECT_EQ(app().averages, c.expected_averages);
    }
}

TEST_F(Import, ReloadBeforeAnyImportTakesTheLowerBounds) {
    // Metadata that was never filled reads as zero for both settings, and clamping lifts that to
    // the lower bounds.
    take_over_file_settings(app());
    EXPECT_EQ(app().exposure_ms, 0.012);
    EXPECT_EQ(app().averages, 1u);
}

TEST_F(Import, FailureChangesOnlyTheStatus) {
    const fs::path first = save_and_pick();
    import_data_file(app(), 1.0);
    // A copy, not a reference: it must keep the state from before the failing import for the
    // comparisons below.
    const ImportedData before = app().imported;
    app().exposure_ms = 33;
    app().save_options.status_dismissed = true;
    log.clear();

    services_.desktop->file_to_pick.reset();
    import_data_file(app(), 5.0);
    const ImportedData& after = app().imported;
    EXPECT_EQ(after.status_text, "No file selected");
    EXPECT_TRUE(after.load_failed);
    // A failure also stamps its time, so its message gets its own display period instead of
    // inheriting that of the earlier success.
    EXPECT_EQ(after.loaded_at, 5.0);
    EXPECT_FALSE(app().save_options.status_dismissed);
    EXPECT_EQ(after.file_path, first);
    EXPECT_EQ(after.file, before.file);
    EXPECT_EQ(after.traces.traces[0].data, before.traces.traces[0].data);
    EXPECT_EQ(after.plot_x_axes[XAxisUnit::Micrometre].range,
              before.plot_x_axes[XAxisUnit::Micrometre].range);
    EXPECT_EQ(app().exposure_ms, 33);
    ASSERT_EQ(log.records().size(), 1u);
    // The warning names the file that is still loaded, not the one that was asked for.
    EXPECT_TRUE(log.contains(warn, "Tarmel::loaddata_tab",
                             "When loading file '\"" + first.string() + "\"': No file selected"));

    // A success afterwards clears the failure.
    services_.desktop->file_to_pick = first;
    import_data_file(app(), 6.0);
    EXPECT_FALSE(app().imported.load_failed);
}

TEST_F(Import, FailureBeforeAnyImportKeepsTheLogo) {
    write_and_pick("report.CSV", "# nothing\n");
    import_data_file(app(), 1.0);
    EXPECT_TRUE(app().loaddata_shows_logo);
    EXPECT_EQ(app().imported.status_text, "Unsupported file format");
    // Nothing has been loaded, so the quoted path is empty; the name that was picked does not
    // appear in its place.
    EXPECT_TRUE(log.contains(warn, "Tarmel::loaddata_tab",
                             "When loading file '\"\"': Unsupported file format"));
}

TEST_F(Import, ThePreviousPathIsQuotedWithBackslashesAndQuotesEscaped) {
    // The path is set directly and no such file has to exist, because the failing import only
    // quotes it. The name a\b"c.csv is logged as a\\b\"c.csv.
    app().imported.file_path = "/data/a\\b\"c.csv";
    services_.desktop->file_to_pick.reset();
    import_data_file(app(), 1.0);
    EXPECT_TRUE(log.contains(warn, "Tarmel::loaddata_tab",
                             "When loading file '\"/data/a\\\\b\\\"c.csv\"': No file selected"));
}

// The open dialog hands over names as they are. One holding a line break must not start a record
// of its own, nor may other control characters, reordering marks or bytes that are not UTF-8
// reach the log file raw; a printable name reads as it stands.
TEST_F(Import, FileNamesAreLoggedInTheirDebugForm) {
    // The name holds the raw bytes given to the file system; logged is the expected text between
    // the double quotes.
    struct Case {
        const char* what;
        std::string name;
        std::string logged;
    };
    const Case cases[] = {
        {"forged record",
         "evil\n[2026-01-01 00:00:00.000000 +00:00] INFO [Tarmel::loaddata_tab] forged line.csv",
         "evil\\n[2026-01-01 00:00:00.000000 +00:00] INFO [Tarmel::loaddata_tab] forged line.csv"},
        {"carriage return, tab and escape", "a\rb\tc\x1b[2J.csv", "a\\rb\\tc\\u{1b}[2J.csv"},
        {"Latin-1 name", "caf\xe9 latin1.csv", "caf\\xe9 latin1.csv"},
        {"reordering mark", "\u202Evsc.csv", "\\u{202e}vsc.csv"},
        {"backslash and quote", "a\\b\"c.csv", "a\\\\b\\\"c.csv"},
        {"printable UTF-8", "Spektren μm ⟳.csv", "Spektren μm ⟳.csv"},
    };
    const fs::path saved = save_and_pick();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = dir_ / c.name;
        fs::copy_file(saved, path, fs::copy_options::overwrite_existing);
        services_.desktop->file_to_pick = path;
        // Limits the record checks below to the two imports of this case.
        log.clear();
        import_data_file(app(), 1.0);
        ASSERT_FALSE(app().imported.load_failed) << app().imported.status_text;
        // The next failure names the file still shown.
        services_.desktop->file_to_pick.reset();
        // Fails on purpose: the warning path has to escape the name just as the success message
        // does.
        import_data_file(app(), 2.0);

        // The directory is inserted unescaped, so the comparison needs a test directory whose path
        // holds nothing to escape.
        const std::string quoted = "\"" + dir_.string() + "/" + c.logged + "\"";
        EXPECT_TRUE(log.contains(info, "Tarmel::loaddata_tab",
                                 "Successfully loaded file '" + quoted + "'"));
        EXPECT_TRUE(log.contains(warn, "Tarmel::loaddata_tab",
                                 "When loading file '" + quoted + "': No file selected"));
        for (const auto& r : log.records()) {
            EXPECT_EQ(r.message.find_first_of("\n\r\x1b"), std::string::npos) << r.message;
        }
    }
}

TEST_F(Import, TraceModeRadiosFollowTheFileAndItsRows) {
    struct Case {
        const char* mode;
        bool rows;
        bool raw, derived;
    };
    // Raw is offered unless the file says Transmission or Absorbance, and the derived modes unless
    // it says Raw; having both rows offers everything. Unknown text such as "Something" therefore
    // offers both even without the rows.
    const Case cases[] = {
        {"Raw", false, true, false},          {"Raw", true, true, true},
        {"Transmission", false, false, true}, {"Transmission", true, true, true},
        {"Absorbance", false, false, true},   {"Absorbance", true, true, true},
        {"Something", false, true, true},
    };
    // Stands in for a finished import, since this test fills the loaded file by hand.
    app().loaddata_shows_logo = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mode << c.rows);
        LoadedFile& file = app().imported.file;
        file.metadata.TraceMode = c.mode;
        // One value per spectrum is enough, as the cases vary only whether the rows are present.
        file.rows[1] = c.rows ? std::optional<Spectrum>(Spectrum{1}) : std::nullopt;
        file.rows[2] = c.rows ? std::optional<Spectrum>(Spectrum{2}) : std::nullopt;
        EXPECT_EQ(imported_raw_mode_enabled(app()), c.raw);
        EXPECT_EQ(imported_derived_modes_enabled(app()), c.derived);
    }
    // One of the two rows is not enough to convert between counts and transmission.
    app().imported.file.metadata.TraceMode = "Transmission";
    app().imported.file.rows[2].reset();
    EXPECT_FALSE(imported_raw_mode_enabled(app()));
    // Before any import neither is offered.
    app().loaddata_shows_logo = true;
    EXPECT_FALSE(imported_raw_mode_enabled(app()));
    // The metadata still says Transmission, which would offer the derived modes, so the false here
    // comes from the logo flag.
    EXPECT_FALSE(imported_derived_modes_enabled(app()));
}

}  // namespace
}  // namespace tarmel
