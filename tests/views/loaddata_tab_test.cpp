// The Load Data page driven headlessly: files written by the program's own writer are imported
// through "Import file" with the open dialog faked, and what the page shows is read from the item
// log: the metadata grid, the trace-mode radios, the status line in the top bar and the plot.

#include "views/loaddata_tab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "../model/device_fixture.h"
#include "../model/files_fixture.h"
#include "captured_log.h"
#include "model/app.h"
#include "model/load_file.h"
#include "model/save_file.h"
#include "model/traces.h"
#include "temp_folder.h"
#include "ui/widgets.h"
#include "ui_driver.h"
#include "view_fixture.h"
#include "views/app_update.h"
#include "views/pages.h"
#include "views/panels.h"
#include "views/plots.h"

namespace tarmel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using spdlog::level::warn;
using testing::CapturedLog;
using testing::ramp;
using testing::UiDriver;

constexpr const char* kTraceNames[] = {"Trace 1 ", "Trace 2", "Trace 3", "Trace 4", "Trace 5"};

// The program's pages, with a Load Data plot area that keeps in `plot` what the plot drew in the
// last frame.
Pages load_data_pages(PlotFrame& plot) {
    Pages pages = standard_pages();
    pages.load_data_central_panel = [&plot](App& a) {
        central_body(
            a, [&] { plot = imported_data_plot(a, a.dark_mode); }, false);
    };
    return pages;
}

// A trace the writer saves: holding data and shown.
void hold(App& app, std::size_t slot, Spectrum data) {
    app.traces.traces[slot].data = std::move(data);
    app.traces.traces[slot].visible = true;
}

class LoadDataPage : public testing::FilesFixture {
  protected:
    void SetUp() override {
        FilesFixture::SetUp();
        App& a = app();
        a.tab = Tab::Third;
        a.connected = true;
        a.has_calibration = true;
        a.show_connection_warning = false;
        a.x_axes = build_x_axes(device_um(), true);
        a.save_options.folder = dir_;
        // The top bar and the Load Data page, as the frame update draws them.
        ui.emplace([this] { draw_pages(app(), pages); }, ImVec2{1280, 2400});
        ui->run_frames(2);
    }

    static Spectrum device_um() { return ramp(1.98, 0.0016187); }

    // The value shown beside a row label of the metadata grid (the last label of that text: the
    // instrument controls also have a "Number of\naverages:").
    std::string grid_value(std::string_view row) const {
        const auto items = ui->items();
        for (std::size_t i = items.size(); i-- > 1;) {
            if (items[i - 1].kind == "label" && items[i - 1].label == row) {
                return items[i].label;
            }
        }
        return "<no row>";
    }
    bool shown(std::string_view label) const { return ui->find(label) != nullptr; }

    // Clicks "Import file" with `path` (or a cancel) as the dialog's answer, then draws a frame:
    // the top bar is drawn before the page that imports.
    void import(std::optional<fs::path> path) {
        services_.desktop->file_to_pick = std::move(path);
        ASSERT_TRUE(ui->click("Import file"));
        ui->run_frames(1);
    }
    // Saves the App's traces as a single spectrum and returns the file.
    fs::path save_single() {
        EXPECT_TRUE(save_single_spectrum(app()).has_value());
        services_.clock->advance(1s);
        return *app().save_options.single_path;
    }

    const ui::Line* line(std::string_view name) const {
        return testing::find_line(plot.content, name);
    }
    // The points of that line, wherever the plot reads them from.
    std::vector<ui::PlotPoint> points(std::string_view name) const {
        const ui::Line* l = line(name);
        return l != nullptr ? ui::all_points(*l) : std::vector<ui::PlotPoint>{};
    }

    std::optional<UiDriver> ui;
    PlotFrame plot;
    Pages pages = load_data_pages(plot);
    CapturedLog log;
};

TEST_F(LoadDataPage, BeforeTheFirstImportOnlyTheFileGroupIsUsable) {
    EXPECT_TRUE(shown(kLogoUri));
    EXPECT_FALSE(shown("Imported_Data_Plot"));
    EXPECT_TRUE(shown("No file selected"));
    EXPECT_EQ(ui->enabled("Import file"), true);
    EXPECT_EQ(ui->enabled("Import Settings"), true);
    EXPECT_EQ(ui->checked("Import Settings"), true);
    EXPECT_EQ(ui->hover_text("⟳"), "Reload Settings");
    EXPECT_TRUE(shown("Reload File Settings"));
    for (const char* mode : {"Raw", "Transmission", "Absorbance"}) {
        EXPECT_EQ(ui->enabled(mode), false) << mode;
    }
    EXPECT_EQ(ui->checked("Raw"), true);
    EXPECT_EQ(grid_value("DateTime:"), "-");
    EXPECT_EQ(grid_value("Exposure Time [ms]:"), "-");
    EXPECT_EQ(grid_value("Number of\naverages:"), "-");
    EXPECT_EQ(grid_value("Trace Mode:"), "-");
    EXPECT_EQ(grid_value("Capture Mode:"), "Single");
    EXPECT_EQ(grid_value("Wavelength Unit:"), "-");
    for (const char* item : {"target_range", "Show/Hide All", "Autoscale Y", "x_min"}) {
        EXPECT_EQ(ui->enabled(item), false) << item;
    }
    // The instrument's controls and the Background/Reference group need an instrument.
    EXPECT_EQ(ui->enabled("Capture Background"), true);
    EXPECT_EQ(ui->enabled("▶ Single"), true);
    app().connected = false;
    ui->run_frames(1);
    EXPECT_EQ(ui->enabled("Capture Background"), false);
    EXPECT_EQ(ui->enabled("▶ Single"), false);
    EXPECT_EQ(ui->enabled("Import file"), true);
    // A save on another page clears the shared dismissal flag; no load result is announced for it.
    app().save_options.status_dismissed = false;
    ui->run_frames(1);
    EXPECT_FALSE(shown("File loaded successfully!"));
    EXPECT_FALSE(shown("bytes://images/tick.png"));

    // "⟳" already works: the empty record's 0 ms and 0 averages become the lower bounds.
    ASSERT_TRUE(ui->click("⟳"));
    EXPECT_EQ(app().exposure_ms, 0.012);
    EXPECT_EQ(app().averages, 1u);
}

struct NumberFormat {
    Delimiter delimiter;
    DecimalPoint decimal_point;
};

TEST_F(LoadDataPage, SingleSpectraRoundTripInEveryLayoutFormatAndUnit) {
    App& a = app();
    a.background = ramp(50.25, 0.5);
    a.reference = ramp(4000.75, 1.0);
    a.save_options.include_background = true;
    a.save_options.include_reference = true;
    a.exposure_ms = 12.5;
    a.averages = 4;
    hold(a, 0, ramp(1000.5, 1.0));
    hold(a, 2, ramp(3000.25, 0.5));
    const NumberFormat formats[] = {{Delimiter::Tab, DecimalPoint::Dot},
                                    {Delimiter::Comma, DecimalPoint::Dot},
                                    {Delimiter::Semicolon, DecimalPoint::Comma},
                                    {Delimiter::Space, DecimalPoint::Comma},
                                    {Delimiter::Tab, DecimalPoint::Comma}};
    struct Unit {
        XAxisUnit unit;
        const char* text;
    };
    const Unit units[] = {{XAxisUnit::Micrometre, "um"},
                          {XAxisUnit::Nanometre, "nm"},
                          {XAxisUnit::Wavenumber, "cm-1"},
                          {XAxisUnit::Pixel, "pixels"}};
    const Spectrum um = device_um();
    for (const MetadataFormat layout : {MetadataFormat::MultiLine, MetadataFormat::Json}) {
        for (const NumberFormat& format : formats) {
            for (const Unit& unit : units) {
                SCOPED_TRACE(::testing::Message()
                             << "layout " << static_cast<int>(layout) << ", delimiter "
                             << static_cast<int>(format.delimiter) << ", decimal "
                             << static_cast<int>(format.decimal_point) << ", " << unit.text);
                a.save_options.metadata_format = layout;
                a.save_options.delimiter = format.delimiter;
                a.save_options.decimal_point = format.decimal_point;
                a.x_axes.unit = unit.unit;
                const fs::path path = save_single();
                log.clear();
                import(path);

                const ImportedData& imported = a.imported;
                ASSERT_EQ(imported.file_path, path);
                EXPECT_FALSE(imported.load_failed);
                EXPECT_EQ(imported.traces.traces[0].data, ramp(1000.5, 1.0));
                EXPECT_FALSE(imported.traces.traces[1].data.has_value());
                EXPECT_EQ(imported.traces.traces[2].data, ramp(3000.25, 0.5));
                EXPECT_EQ(imported.file.rows[1], ramp(50.25, 0.5));
                EXPECT_EQ(imported.file.rows[2], ramp(4000.75, 1.0));
                // The wavelengths come back in μm, as far as the file keeps them: four decimals
                // of μm, whole nm and cm⁻¹; a pixel file takes the instrument's axis.
                const Spectrum& x = imported.x_axes[XAxisUnit::Micrometre].values;
                ASSERT_EQ(x.size(), kPixelCount);
                for (std::size_t i : {std::size_t{0}, std::size_t{777}, std::size_t{2047}}) {
                    double expected = um[i];
                    if (unit.unit == XAxisUnit::Micrometre) {
                        expected = std::round(um[i] * 10000) / 10000;
                    } else if (unit.unit == XAxisUnit::Nanometre) {
                        expected = std::round(um[i] * 1000) / 1000;
                    } else if (unit.unit == XAxisUnit::Wavenumber) {
                        expected = 10000 / std::round(10000 / um[i]);
                    }
                    EXPECT_NEAR(x[i], expected, 1e-12) << i;
                }
                EXPECT_EQ(imported.plot_x_axes.unit, unit.unit);

                // What the page shows.
                EXPECT_TRUE(shown(path.string()));
                EXPECT_TRUE(shown("File loaded successfully!"));
                EXPECT_TRUE(shown("bytes://images/tick.png"));
                EXPECT_TRUE(grid_value("DateTime:").starts_with("2026-03-14\n10:"));
                EXPECT_TRUE(grid_value("DateTime:").ends_with(" +01:00"));
                EXPECT_EQ(grid_value("Exposure Time [ms]:"), "12.5");
                EXPECT_EQ(grid_value("Number of\naverages:"), "4");
                EXPECT_EQ(grid_value("Trace Mode:"), "Raw");
                EXPECT_EQ(grid_value("Capture Mode:"), "Single");
                EXPECT_EQ(grid_value("Wavelength Unit:"), unit.text);
                EXPECT_EQ(ui->checked("Raw"), true);
                ASSERT_NE(line("Trace 3"), nullptr);
                EXPECT_EQ(points("Trace 3").size(), kPixelCount);
                EXPECT_EQ(points("Trace 3")[10].y, 3005.25);
                EXPECT_EQ(points("Trace 3")[10].x, imported.x_axes[unit.unit].values[10]);
                EXPECT_EQ(line("Trace 2"), nullptr);
                EXPECT_EQ(log.count(warn), 0u);
            }
        }
    }
}

TEST_F(LoadDataPage, MultiSpectraRoundTripShowsTheFirstFiveFramesAndTheCaptureMode) {
    for (const MetadataFormat layout : {MetadataFormat::MultiLine, MetadataFormat::Json}) {
        SCOPED_TRACE(static_cast<int>(layout));
        App& a = app();
        a.save_options.metadata_format = layout;
        a.save_options.delimiter = Delimiter::Semicolon;
        a.save_options.decimal_point = DecimalPoint::Comma;
        a.capture_mode = CaptureMode::Burst;
        a.multi_raw.clear();
        for (std::uint16_t frame = 0; frame < 7; ++frame) {
            a.multi_raw.insert(a.multi_raw.end(), 2048, static_cast<std::uint16_t>(100 + frame));
        }
        start_multispectra_file(a, 1.0);
        services_.clock->advance(1s);
        import(*a.save_options.multi_path);
        for (std::size_t i = 0; i < kTraceCount; ++i) {
            EXPECT_EQ(a.imported.traces.traces[i].data,
                      Spectrum(2048, 100.0 + static_cast<double>(i)));
            ASSERT_NE(line(kTraceNames[i]), nullptr);
        }
        EXPECT_EQ(grid_value("Capture Mode:"), "Burst");
        EXPECT_EQ(grid_value("Wavelength Unit:"), "um");
    }
}

TEST_F(LoadDataPage, EveryFailureReachesTheStatusLineOnceAndTheFileStays) {
    hold(app(), 0, ramp(10.0, 1.0));
    const fs::path good = save_single();
    import(good);
    ASSERT_FALSE(app().loaddata_shows_logo);

    app().save_options.bm_save_raw = true;
    start_band_monitoring_files(app(), 1.0);
    const fs::path band_file = *app().save_options.bm_path;
    std::ofstream(dir_ / "report.CSV") << "# Software: Tarmel v1.0.2\n";
    std::ofstream(dir_ / "broken.csv") << "# Software: Tarmel v1.0.2\n# Device Serial Number: A\n"
                                          "# Start DateTime: x\n# Exposure Time [ms]: 1\n"
                                          "# Number of Averages: 1\n# Trace Mode: Raw\n"
                                          "# Something else\n# Columns: Pixel[0:2047]\n#\n1\t2\n";
    struct Case {
        std::optional<fs::path> pick;
        const char* text;
    };
    const Case cases[] = {
        {std::nullopt, "No file selected"},
        {dir_ / "report.CSV", "Unsupported file format"},
        {band_file, "Can't show Band Monitoring data"},
        {dir_ / "broken.csv", "Unrecognised data structure"},
        {dir_ / "gone.csv", "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        log.clear();
        import(c.pick);
        EXPECT_TRUE(shown(c.text));
        EXPECT_TRUE(shown("bytes://images/cross.png"));
        EXPECT_FALSE(shown("File loaded successfully!"));
        const ui::ItemRecord* status = ui->find(c.text);
        ASSERT_NE(status, nullptr);
        EXPECT_LT(status->max.y, 40.0f) << "in the top bar";
        ASSERT_EQ(log.count(warn), 1u);
        EXPECT_TRUE(log.contains(warn, "Tarmel::loaddata_tab",
                                 "When loading file '\"" + good.string() + "\"': " + c.text));
        // The file loaded before is still the one shown.
        EXPECT_EQ(app().imported.file_path, good);
        EXPECT_TRUE(shown(good.string()));
        ASSERT_NE(line("Trace 1 "), nullptr);
        EXPECT_EQ(points("Trace 1 ")[3].y, 13.0);
    }
}

// A name that is not UTF-8 (an older system's Latin-1, say) shows with a replacement character
// for each byte that cannot be read, and everything after it as it stands.
TEST_F(LoadDataPage, FileNamesThatAreNotUtf8ShowReadably) {
    hold(app(), 0, ramp(10.0, 1.0));
    const fs::path saved = save_single();
    struct Case {
        std::string name;
        std::string shown;
    };
    const Case cases[] = {
        {"caf\xe9 latin1.csv", "caf\uFFFD latin1.csv"},
        {"\xff\xfe twice.csv", "\uFFFD\uFFFD twice.csv"},
        {"cut \xe2\x82 short.csv", "cut \uFFFD\uFFFD short.csv"},
        {"Spektren μm ⟳.csv", "Spektren μm ⟳.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        fs::copy_file(saved, dir_ / c.name);
        import(dir_ / c.name);
        ASSERT_FALSE(app().imported.load_failed) << app().imported.status_text;
        EXPECT_TRUE(shown((dir_ / c.shown).string()));
    }
}

TEST_F(LoadDataPage, StatusStaysThreeSecondsAndThenUntilThePointerMoves) {
    hold(app(), 0, ramp(10.0, 1.0));
    const fs::path path = save_single();
    import(path);
    ASSERT_TRUE(shown("File loaded successfully!"));
    services_.clock->advance(2900ms);
    ui->run_frames(1);
    EXPECT_TRUE(shown("File loaded successfully!"));
    services_.clock->advance(600ms);
    ui->run_frames(3);
    EXPECT_TRUE(shown("File loaded successfully!")) << "the pointer rests";
    ui->move_mouse({901, 600});
    ui->run_frames(1);
    EXPECT_FALSE(shown("File loaded successfully!"));

    // A movement within the three seconds lets the status go as soon as they have passed.
    import(path);
    services_.clock->advance(1s);
    ui->move_mouse({900, 600});
    EXPECT_TRUE(shown("File loaded successfully!"));
    services_.clock->advance(2100ms);
    ui->run_frames(1);
    EXPECT_FALSE(shown("File loaded successfully!"));

    // With the settings panel hidden the page never lets the status go by itself.
    import(std::nullopt);
    EXPECT_TRUE(shown("No file selected"));
    app().side_panel_shown = false;
    services_.clock->advance(10s);
    ui->move_mouse({700, 500});
    ui->move_mouse({720, 520});
    EXPECT_TRUE(shown("No file selected"));
    EXPECT_FALSE(shown("File loaded successfully!"));
}

TEST_F(LoadDataPage, TraceModeRadiosFollowTheFile) {
    App& a = app();
    a.background = Spectrum(2048, 100.0);
    a.reference = Spectrum(2048, 1100.0);
    hold(a, 0, Spectrum(2048, 600.0));
    a.save_options.data_mode = YMode::Transmission;
    a.save_options.include_background = false;
    a.save_options.include_reference = false;
    import(save_single());
    EXPECT_EQ(a.imported.y_modes.mode, YMode::Transmission);
    EXPECT_EQ(ui->checked("Transmission"), true);
    EXPECT_EQ(ui->enabled("Raw"), false);
    EXPECT_EQ(ui->enabled("Transmission"), true);
    EXPECT_EQ(ui->enabled("Absorbance"), true);
    ASSERT_TRUE(ui->click("Absorbance"));
    EXPECT_EQ(a.imported.y_modes.mode, YMode::Absorbance);
    ui->run_frames(1);
    EXPECT_NEAR(points("Trace 1 ")[0].y, -std::log10(0.5), 1e-12);

    a.save_options.data_mode = YMode::Raw;
    import(save_single());
    EXPECT_EQ(a.imported.y_modes.mode, YMode::Raw);
    EXPECT_EQ(ui->enabled("Raw"), true);
    EXPECT_EQ(ui->enabled("Transmission"), false);
    EXPECT_EQ(ui->enabled("Absorbance"), false);
}

TEST_F(LoadDataPage, ImportSettingsTakesOverClampedValuesOnlyWhenTicked) {
    App& a = app();
    hold(a, 0, Spectrum(2048, 600.0));
    a.exposure_ms = 4000;  // beyond the 2000 ms the controls allow
    a.averages = 3;
    const fs::path path = save_single();
    a.exposure_ms = 10;
    a.averages = 1;
    ASSERT_TRUE(ui->click("Import Settings"));
    EXPECT_FALSE(a.imported.import_settings);
    import(path);
    EXPECT_EQ(a.exposure_ms, 10);
    EXPECT_EQ(a.averages, 1u);
    ASSERT_TRUE(ui->click("⟳"));
    EXPECT_EQ(a.exposure_ms, 2000);
    EXPECT_EQ(a.averages, 3u);
    EXPECT_EQ(grid_value("Exposure Time [ms]:"), "4000");
}

TEST_F(LoadDataPage, TargetRangeRow) {
    hold(app(), 0, Spectrum(2048, 600.0));
    import(save_single());
    EXPECT_EQ(ui->enabled("target_range"), true);
    app().imported.target_range_percent = 250;
    ui->run_frames(1);
    EXPECT_EQ(app().imported.target_range_percent, 100);
    ASSERT_NE(line("Shifted Up"), nullptr);
    EXPECT_EQ(points("Shifted Up")[0].y, 1200.0);
    // Its eye comes after the Background and Reference eyes of the capture group.
    const ui::ItemRecord* label = ui->find("Target Range:");
    const ui::ItemRecord* eye = ui->find("👁", 2);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(eye, nullptr);
    EXPECT_NEAR(eye->min.y, label->min.y, 12.0f);
    EXPECT_EQ(ui->checked("👁", 2), true);
    ASSERT_TRUE(ui->click("👁", 2));
    EXPECT_FALSE(app().imported.show_target_range);
    ui->run_frames(1);
    EXPECT_EQ(line("Shifted Up"), nullptr);
}

TEST_F(LoadDataPage, ModalWindowsDisableTheWholePanel) {
    app().exit_dialog_open = true;
    ui->run_frames(1);
    EXPECT_EQ(ui->enabled("Import file"), false);
    EXPECT_EQ(ui->enabled("⟳"), false);
    app().exit_dialog_open = false;
    app().freeze_warning_pending = true;
    ui->run_frames(1);
    EXPECT_EQ(ui->enabled("Import file"), false);
}

// What a user does end to end against the simulated instrument: a spectrum with its Background
// and Reference saved on the Main Panel, opened on the Load Data page and compared there with
// the live spectrum in transmission and absorbance.
TEST(LoadDataWithInstrument, SavedOnTheMainPanelOpenedAndOverlaidOnTheLiveSpectrum) {
    testing::MeasuringInstrument inst;
    testing::TestServices ts;
    App app = ts.app();
    testing::FakeDesktop& desktop = *ts.desktop;
    const testing::TempFolder folder("tarmel_loaddata");
    app.save_options.folder = folder.path();
    PlotFrame plot;
    const Pages pages = load_data_pages(plot);
    UiDriver ui([&] { update(app, false, pages); }, {1280, 2600});
    ts.show(&inst.sim);
    ui.run_frames(2);
    ASSERT_TRUE(app.connected);
    ASSERT_TRUE(app.has_calibration);

    // Background, Reference and a spectrum: frames 0, 1 and 2 of the simulator.
    ASSERT_TRUE(ui.click("Capture Background"));
    ui.run_frames(2);
    ASSERT_TRUE(ui.click("Capture Reference"));
    ui.run_frames(2);
    ui.press(ui::Key::Space);
    ui.run_frames(1);
    ASSERT_TRUE(app.background && app.reference && app.latest_spectrum);
    ui.press(ui::Key::S, {.ctrl = true});
    ASSERT_TRUE(app.save_options.single_path.has_value());
    ASSERT_FALSE(app.save_options.single_failed);

    // A newer live spectrum (frame 3), then the file on the Load Data page.
    ui.press(ui::Key::Space);
    ui.press(ui::Key::F3);
    ASSERT_EQ(app.tab, Tab::Third);
    desktop.file_to_pick = *app.save_options.single_path;
    ASSERT_TRUE(ui.click("Import file"));
    ui.run_frames(1);
    ASSERT_FALSE(app.loaddata_shows_logo);
    EXPECT_TRUE(app.imported.has_background);
    EXPECT_TRUE(app.imported.has_reference);
    EXPECT_NE(ui.find("File loaded successfully!"), nullptr);

    const Spectrum b = testing::expected_spectrum(0);
    const Spectrum r = testing::expected_spectrum(1);
    const Spectrum saved = testing::expected_spectrum(2);
    const Spectrum live = testing::expected_spectrum(3);
    auto line = [&](std::string_view name) { return testing::find_line(plot.content, name); };
    for (const char* mode : {"Transmission", "Absorbance"}) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(ui.click(mode));
        ui.run_frames(1);
        ASSERT_NE(line("Live"), nullptr);
        ASSERT_NE(line("Trace 1 "), nullptr);
        const std::vector<ui::PlotPoint> live_line = ui::all_points(*line("Live"));
        const std::vector<ui::PlotPoint> trace = ui::all_points(*line("Trace 1 "));
        ASSERT_EQ(live_line.size(), kPixelCount);
        ASSERT_EQ(trace.size(), kPixelCount);
        for (std::size_t i : {std::size_t{0}, std::size_t{1024}, std::size_t{2047}}) {
            double t_live = (live[i] - b[i]) / (r[i] - b[i]);
            double t_file = (saved[i] - b[i]) / (r[i] - b[i]);
            if (std::string_view(mode) == "Absorbance") {
                t_live = -std::log10(t_live);
                t_file = -std::log10(t_file);
            }
            EXPECT_DOUBLE_EQ(live_line[i].y, t_live) << i;
            EXPECT_DOUBLE_EQ(trace[i].y, t_file) << i;
            // Both lie on the same wavelength.
            EXPECT_NEAR(live_line[i].x, trace[i].x, 5.1e-5);
        }
    }

    // Ctrl+1 … Ctrl+5 choose among the imported traces that hold data.
    ui.press(ui::Key::Num3, {.ctrl = true});
    EXPECT_EQ(app.imported.traces.current, 0);
}

}  // namespace
}  // namespace tarmel
