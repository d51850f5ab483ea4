// The Band Monitoring settings panel, driven headlessly: the shortcuts, the top bar and the page
// run every frame as the frame update runs them, on a fake clock, without an instrument (the
// views never talk to it); the files go into a folder of the test's own.

#include "views/band_monitoring_tab.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

#include "temp_folder.h"
#include "view_fixture.h"
#include "views/app_update.h"

namespace tarmel {
namespace {

using namespace std::chrono_literals;
using testing::FakeClock;
using testing::last_cursor;
using testing::make_test_app;
using testing::UiDriver;
namespace fs = std::filesystem;

constexpr const char* kStart = "▶ Start";
constexpr const char* kStop = "⏹ Stop";
constexpr const char* kPause = "⏸ Pause";
constexpr const char* kContinue = "▶ Continue";
constexpr const char* kEye = "👁";  // the deviation's, then the maximum's, then the minimum's
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// 2048 wavelengths from 1.5 to 5.3 μm, as a sensor of class 100 reports them.
Spectrum wavelengths() {
    Spectrum w(kPixelCount);
    for (std::size_t i = 0; i < w.size(); ++i) {
        w[i] = 1.5 + 3.8 * static_cast<double>(i) / (kPixelCount - 1);
    }
    return w;
}

class BandPanel : public ::testing::Test {
  protected:
    void SetUp() override {
        app.save_options.folder = folder;
        app.tab = Tab::Second;
        const Spectrum w = wavelengths();
        app.x_axes = build_x_axes(w, true);
        set_wavelength_limits(bm(), w.front(), w.back(), true);
        ui.run_frames(2);
    }

    BandMonitoring& bm() { return app.band_monitoring; }
    BandStats& stats() { return *bm().band1().stats; }
    FakeClock& clock() { return static_cast<FakeClock&>(*app.services.clock); }
    // The next frame one interval later.
    void next_sample() {
        clock().advance(1s);
        ui.run_frames(1);
    }

    App app = make_test_app();
    // Tall enough for the whole panel without scrolling.
    UiDriver ui{[this] {
                    app.band_start_stop_request = app.band_pause_request = false;
                    handle_shortcuts(app, key_snapshot());
                    draw_pages(app, standard_pages());
                },
                {1280, 1700}};
    testing::TempFolder folder_{"tarmel_band_panel"};
    const fs::path folder = folder_.path();
};

TEST_F(BandPanel, RunButtonsFollowTheRunAndShowTheirKeysOnlyWhileUsable) {
    EXPECT_EQ(ui.hover_text(kStart), "Keyboard shortcut: Ctrl+Space");
    EXPECT_EQ(ui.enabled(kPause), false);
    EXPECT_EQ(ui.hover_text(kPause), "Start acquisition to enable");

    ASSERT_TRUE(ui.click(kStart));
    EXPECT_TRUE(bm().running);
    EXPECT_TRUE(app.continuous);
    ui.run_frames(1);
    EXPECT_EQ(ui.hover_text(kStop), "Keyboard shortcut: Ctrl+Space");
    EXPECT_EQ(ui.enabled(kPause), true);
    EXPECT_EQ(ui.hover_text(kPause), "Keyboard shortcut: Space");

    ASSERT_TRUE(ui.click(kPause));
    EXPECT_TRUE(bm().paused);
    ui.run_frames(1);
    ASSERT_TRUE(ui.click(kContinue));
    EXPECT_FALSE(bm().paused);

    // Live acquisition switched off elsewhere: no pausing, but Stop still works.
    app.continuous = false;
    ui.run_frames(1);
    EXPECT_EQ(ui.enabled(kPause), false);
    EXPECT_EQ(ui.hover_text(kPause), "Start acquisition to enable");
    ASSERT_TRUE(ui.click(kStop));
    EXPECT_FALSE(bm().running);

    // Without an instrument the header is greyed out and says nothing about keys.
    app.connected = false;
    ui.run_frames(1);
    EXPECT_EQ(ui.enabled(kStart), false);
    EXPECT_EQ(ui.hover_text(kStart), "");
    EXPECT_EQ(ui.enabled("Wavelength ranges:"), false);

    // A run whose instrument went away can still be stopped; it cannot be paused or continued.
    app.continuous = true;
    bm().running = true;
    ui.run_frames(1);
    EXPECT_EQ(ui.enabled(kStop), true);
    EXPECT_EQ(ui.hover_text(kStop), "Keyboard shortcut: Ctrl+Space");
    EXPECT_EQ(ui.enabled(kPause), false);
    EXPECT_EQ(ui.hover_text(kPause), "Start acquisition to enable");
    EXPECT_EQ(ui.enabled("Wavelength ranges:"), false);
    ASSERT_TRUE(ui.click(kStop));
    EXPECT_FALSE(bm().running);
    ui.run_frames(1);
    EXPECT_EQ(ui.enabled(kStart), false);
}

TEST_F(BandPanel, KeysStartPauseAndStopAlsoWhileTheButtonsAreDisabled) {
    // Space does nothing until live acquisition and monitoring both run.
    ui.press(ui::Key::Space);
    EXPECT_FALSE(bm().paused);
    EXPECT_FALSE(app.single_request);

    app.connected = false;  // the header is disabled, the key still acts
    ui.press(ui::Key::Space, {.ctrl = true});
    EXPECT_TRUE(bm().running);
    // Waiting for its instrument, the run goes on by itself once it is back: no pausing meanwhile.
    ui.press(ui::Key::Space);
    EXPECT_FALSE(bm().paused);

    app.connected = true;
    ui.press(ui::Key::Space);
    EXPECT_TRUE(bm().paused);
    ui.press(ui::Key::Space);
    EXPECT_FALSE(bm().paused);

    app.continuous = false;
    ui.press(ui::Key::Space);
    EXPECT_FALSE(bm().paused);

    ui.press(ui::Key::Space, {.ctrl = true});
    EXPECT_FALSE(bm().running);

    // The panel folded away: the page takes no requests.
    app.side_panel_shown = false;
    ui.press(ui::Key::Space, {.ctrl = true});
    EXPECT_FALSE(bm().running);
}

TEST_F(BandPanel, SamplesAreTakenInThePanelsHeaderAlsoWhileItIsGreyedOut) {
    app.latest_spectrum = testing::constant_spectrum(1000);
    ASSERT_TRUE(ui.click(kStart));
    // The frame update would measure in every frame; here each sample gets a new spectrum.
    app.spectra_measured += 1;
    next_sample();
    EXPECT_EQ(bm().times.size(), 1u);
    app.connected = false;
    app.spectra_measured += 1;
    next_sample();
    EXPECT_EQ(bm().times.size(), 2u);
    // Nothing measured since: the last spectrum is not sampled again.
    next_sample();
    EXPECT_EQ(bm().times.size(), 2u);
    app.spectra_measured += 1;
    // Folded away, the panel takes no samples.
    app.side_panel_shown = false;
    next_sample();
    EXPECT_EQ(bm().times.size(), 2u);
}

TEST_F(BandPanel, AddAndRemoveKeepAtLeastOneAndAtMostThreeBands) {
    EXPECT_EQ(ui.enabled(" - "), false);
    EXPECT_EQ(ui.enabled(" + "), true);
    EXPECT_FALSE(bm().multi_range);

    ASSERT_TRUE(ui.click(" + "));
    ui.run_frames(1);
    EXPECT_TRUE(bm().bands[1].has_value());
    EXPECT_TRUE(bm().multi_range);
    EXPECT_EQ(ui.enabled(" - "), true);
    ASSERT_TRUE(ui.click(" + "));
    ui.run_frames(1);
    EXPECT_TRUE(bm().bands[2].has_value());
    EXPECT_EQ(ui.enabled(" + "), false);
    EXPECT_NE(ui.find("3. "), nullptr);

    ASSERT_TRUE(ui.click(" - "));
    ui.run_frames(1);
    EXPECT_FALSE(bm().bands[2].has_value());
    EXPECT_EQ(ui.find("3. "), nullptr);

    // While monitoring runs the rows cannot change.
    ASSERT_TRUE(ui.click(kStart));
    ui.run_frames(1);
    EXPECT_EQ(ui.enabled(" - "), false);
    EXPECT_EQ(ui.enabled(" + "), false);
    EXPECT_EQ(ui.enabled("end"), false);
    EXPECT_EQ(ui.enabled("Choose Folder"), false);
}

TEST(BandBoundRanges, KeepTheGapBetweenNeighboursAndTheInstrumentsLimits) {
    BandMonitoring bm = new_band_monitoring({});
    set_wavelength_limits(bm, 1.5, 5.3, true);
    auto check = [](BoundRange r, double min, double max) {
        EXPECT_NEAR(r.min, min, 1e-12);
        EXPECT_NEAR(r.max, max, 1e-12);
    };
    // Band 1 alone: 1.98 to 1.5 + 1.1066…
    check(band_start_range(bm, 0), 1.5, 1.5 + 1.1066666666666667 - 0.01);
    check(band_end_range(bm, 0), 1.99, 5.3);
    add_band(bm, true);
    add_band(bm, true);
    const Band& b1 = *bm.bands[0];
    const Band& b2 = *bm.bands[1];
    const Band& b3 = *bm.bands[2];
    check(band_end_range(bm, 0), b1.start + 0.01, b2.start - 0.01);
    check(band_start_range(bm, 1), b1.end + 0.01, b2.end - 0.01);
    check(band_end_range(bm, 1), b2.start + 0.01, b3.start - 0.01);
    check(band_start_range(bm, 2), b2.end + 0.01, b3.end - 0.01);
    check(band_end_range(bm, 2), b3.start + 0.01, 5.3);
    EXPECT_EQ(band_rows_closing_space(bm), 0);
    remove_band(bm);
    EXPECT_EQ(band_rows_closing_space(bm), 18);
    remove_band(bm);
    EXPECT_EQ(band_rows_closing_space(bm), 39);
}

TEST_F(BandPanel, BoundsArePulledIntoTheirRangesWhenTheRowsAreDrawn) {
    ASSERT_TRUE(ui.click(" + "));
    ui.run_frames(1);
    const double band2_start = bm().bands[1]->start;

    // Dragging band 1's end far up stops 0.01 below band 2's start.
    const ui::ItemRecord* end = ui.find("end");
    ASSERT_NE(end, nullptr);
    ui.drag(end->center(), {end->center().x + 600, end->center().y});
    ui.run_frames(1);
    EXPECT_NEAR(bm().band1().end, band2_start - 0.01, 1e-9);
    EXPECT_EQ(ui.find("end")->value, fmt::format("{:.2f}", band2_start - 0.01));

    // A value set from elsewhere (a new instrument, a new band) is pulled in at the next frame.
    bm().band1().end = 99;
    bm().band1().start = 0.2;
    ui.run_frames(1);
    EXPECT_NEAR(bm().band1().end, band2_start - 0.01, 1e-9);
    EXPECT_DOUBLE_EQ(bm().band1().start, 1.5);

    // New limits from a connection: band 1 rebuilt; band 2 kept, then pulled in.
    set_wavelength_limits(bm(), 2.0, 4.0, true);
    bm().bands[1]->end = 7.0;
    ui.run_frames(1);
    EXPECT_DOUBLE_EQ(bm().band1().start, 2.0);  // the default 1.98 lies below the new first
    EXPECT_DOUBLE_EQ(bm().bands[1]->end, 4.0);
}

TEST_F(BandPanel, SettingsEditTheRunAlsoWhileItGoesOn) {
    ASSERT_TRUE(ui.click(kStart));
    ui.run_frames(1);
    for (const char* id : {"interval", "max_data", "deviation_percent"}) {
        EXPECT_EQ(ui.enabled(id), true) << id;
    }
    EXPECT_EQ(ui.find("interval")->value, "1.00 s");
    EXPECT_EQ(ui.find("deviation_percent")->value, "1 %");

    // The slider keeps the interval between 0.1 and 60 s and writes it back every frame.
    bm().interval = 90s;
    ui.run_frames(1);
    EXPECT_EQ(bm().interval, 60s);
    bm().interval = 20ms;
    ui.run_frames(1);
    EXPECT_EQ(bm().interval, 100ms);
    bm().max_data = 0;
    ui.run_frames(1);
    EXPECT_EQ(bm().max_data, 1u);
}

TEST_F(BandPanel, ProgressCountsBandOnesSamplesAgainstTheMaximum) {
    for (int i = 0; i < 37; ++i) {
        bm().times.push_back(i);
        bm().band1().history.push_back(100);
    }
    ui.run_frames(1);
    const ui::ItemRecord* progress = ui.find("37 / 50000");
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->kind, "progress");
}

TEST_F(BandPanel, ProgressTextStaysClearOfTheSpinnerOfARun) {
    // Nearly full, the text has reached the bar's right end, where the spinner turns during a run.
    for (int i = 0; i < 49999; ++i) {
        bm().times.push_back(i);
        bm().band1().history.push_back(100);
    }
    bm().running = true;
    ui.run_frames(1);
    const ui::ItemRecord* bar = ui.find("49999 / 50000");
    const ui::ItemRecord* text = ui.find("49999 / 50000", 1);
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(bar->kind, "progress");
    const ui::ItemRecord* spinner = nullptr;
    for (const ui::ItemRecord& item : ui.items()) {
        if (item.kind == "spinner" && item.min.x >= bar->min.x && item.max.x <= bar->max.x &&
            item.min.y >= bar->min.y && item.max.y <= bar->max.y) {
            spinner = &item;
        }
    }
    ASSERT_NE(spinner, nullptr) << "a run turns the spinner on the bar";
    EXPECT_LE(text->max.x, spinner->min.x) << "the last digit stays readable";
    EXPECT_GE(text->min.x, bar->min.x);
}

TEST_F(BandPanel, StatisticsShowOnlyForBandOneAloneInTheirFormats) {
    // Before limits or a Start there are no statistics: no deviation row, no results grid, but
    // the separator under the (empty) results group.
    bm().bands[0]->stats.reset();
    ui.run_frames(1);
    EXPECT_EQ(ui.find("Relative Deviation\nRange"), nullptr);
    EXPECT_EQ(ui.find("Mean"), nullptr);

    bm().bands[0]->stats = BandStats{};
    bm().band1().history = {1000.0, 1234.4};
    stats().mean = 1117.25;
    stats().max = 1234.4;
    stats().min = 999.7;
    stats().std_dev = 117.25;
    stats().rel_dev = 0.012345;
    ui.run_frames(1);
    EXPECT_NE(ui.find("Relative Deviation\nRange"), nullptr);
    for (const char* text : {"1234", "1117", "1000", "117", "1.23  %"}) {
        EXPECT_NE(ui.find(text), nullptr) << text;
    }
    EXPECT_EQ(ui.hover_text("Value"), "Instantaneous average of the selected spectral range");
    EXPECT_EQ(last_cursor(ui), ui::Cursor::Help);

    // A zero mean is shown as what it gives; a missing value as nothing.
    stats().rel_dev = kNaN;
    stats().std_dev.reset();
    ui.run_frames(1);
    EXPECT_NE(ui.find("NaN  %"), nullptr);

    // With a second band only the band lines matter: no results, deviation controls greyed.
    ASSERT_TRUE(ui.click(" + "));
    ui.run_frames(1);
    EXPECT_EQ(ui.find("Mean"), nullptr);
    EXPECT_EQ(ui.find("Std Deviation"), nullptr);
    EXPECT_EQ(ui.enabled("deviation_percent"), false);
    EXPECT_EQ(ui.enabled(kEye, 0), false);
}

TEST(BandResultTexts, WholeNumbersAndPercentWithTwoBlanks) {
    struct Case {
        std::optional<double> value;
        const char* whole;
        const char* percent;
    };
    const Case cases[] = {
        {std::nullopt, "", ""},
        {0.012345, "0", "1.23  %"},
        {1234.6, "1235", "123460.00  %"},
        {-0.5, "-0", "-50.00  %"},
        {kNaN, "NaN", "NaN  %"},
        {std::numeric_limits<double>::infinity(), "inf", "inf  %"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(whole_value_text(c.value), c.whole);
        EXPECT_EQ(percent_text(c.value), c.percent);
    }
}

TEST_F(BandPanel, EyesSwitchTheirLines) {
    ASSERT_TRUE(ui.click(kEye, 0));
    EXPECT_FALSE(stats().show_deviation);
    ASSERT_TRUE(ui.click(kEye, 1));
    EXPECT_FALSE(stats().show_max);
    ASSERT_TRUE(ui.click(kEye, 2));
    EXPECT_FALSE(stats().show_min);
    ui.run_frames(1);
    EXPECT_EQ(ui.checked(kEye, 2), false);
    ASSERT_TRUE(ui.click(kEye, 2));
    EXPECT_TRUE(stats().show_min);
}

TEST_F(BandPanel, SavingRowsEditTheBandFileNameAndTheRawFileOptions) {
    app.save_options.auto_naming = false;
    ui.run_frames(1);
    ASSERT_TRUE(ui.click("file_name"));
    ui.type_text("bands");
    EXPECT_EQ(app.save_options.bm_file_name, "bands");
    EXPECT_TRUE(app.save_options.file_name.empty());

    ASSERT_TRUE(ui.click("More saving options"));
    ui.run_frames(1);
    EXPECT_EQ(ui.enabled("Raw data"), false);
    ASSERT_TRUE(ui.click("Save all data"));
    EXPECT_TRUE(app.save_options.bm_save_raw);
    ui.run_frames(1);
    EXPECT_EQ(ui.enabled("Raw data"), true);
    EXPECT_EQ(ui.hover_text("Transmission data"), "Capture background & reference to enable");
}

TEST_F(BandPanel, MovingThePointerDismissesTheStatusLine) {
    app.save_options.status_dismissed = false;
    ui.run_frames(2);
    EXPECT_FALSE(app.save_options.status_dismissed);
    ui.move_mouse({200, 300});
    ui.move_mouse({220, 310});
    EXPECT_TRUE(app.save_options.status_dismissed);
}

TEST_F(BandPanel, ModalWindowsDisableTheWholePanel) {
    app.exit_dialog_open = true;
    ui.run_frames(1);
    for (const char* label : {kStart, " + ", "More saving options"}) {
        EXPECT_EQ(ui.enabled(label), false) << label;
    }
    EXPECT_EQ(ui.enabled("interval"), false);
}

}  // namespace
}  // namespace tarmel
