#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "fake_clock.h"
#include "model/app.h"
#include "temp_folder.h"

namespace {

using namespace std::chrono_literals;
using tarmel::App;
using tarmel::CaptureMode;
using tarmel::Tab;

App make_app(std::shared_ptr<tarmel::testing::FakeClock> clock) {
    tarmel::Services services;
    services.clock = clock;
    services.app_data_dir = tarmel::testing::process_temp_folder() / "app-data";
    services.documents_dir = tarmel::testing::process_temp_folder() / "documents";
    services.release_list_url = "http://127.0.0.1:1/list.json";
    return App::create(services);
}

TEST(AppState, BlocksStartWithTheirDefaults) {
    auto clock = std::make_shared<tarmel::testing::FakeClock>();
    clock->advance(5s);
    const auto now = clock->monotonic_now();
    const App app = make_app(clock);

    EXPECT_EQ(app.services.clock, clock);
    EXPECT_EQ(app.services.release_list_url, "http://127.0.0.1:1/list.json");
    EXPECT_EQ(app.save_options.folder, tarmel::testing::process_temp_folder() / "documents");

    EXPECT_EQ(app.traces.traces[0].name, "Trace 1 ");
    EXPECT_EQ(app.traces.current, 0);
    for (const auto& trace : app.traces.traces) {
        EXPECT_FALSE(trace.visible);
        EXPECT_FALSE(trace.data.has_value());
    }
    EXPECT_EQ(app.y_modes.mode, tarmel::YMode::Raw);
    EXPECT_EQ(app.y_modes.current().label, "Pixel Counts");

    // Built over 2048 zero wavelengths for sensor class 100.
    EXPECT_EQ(app.x_axes.unit, tarmel::XAxisUnit::Micrometre);
    EXPECT_EQ(app.x_axes[tarmel::XAxisUnit::Micrometre].values, tarmel::Spectrum(2048, 0.0));
    EXPECT_EQ(app.x_axes[tarmel::XAxisUnit::Micrometre].full_range, (tarmel::Range{1.98, 5.3}));

    const auto& bm = app.band_monitoring;
    EXPECT_FALSE(bm.bands[0]->stats.has_value());
    EXPECT_FALSE(bm.bands[1].has_value());
    EXPECT_EQ(bm.started_at, now);
    EXPECT_EQ(bm.last_sample_at, now);
    EXPECT_EQ(app.multi_last, now);
}

TEST(AppState, ScalarDefaults) {
    const App app = make_app(std::make_shared<tarmel::testing::FakeClock>());
    EXPECT_TRUE(app.multi_raw.empty());
    EXPECT_TRUE(app.freeze_warning_text.empty());
    EXPECT_EQ(app.multi_count_range, (tarmel::RangeInclusive<std::uint64_t>{1, 200000}));
    EXPECT_EQ(app.multi_count, 10u);
    EXPECT_EQ(app.multi_done, 0u);
    EXPECT_EQ(app.multi_interval_s, 1.0);
    EXPECT_EQ(app.trigger_timeout_s, 10.0);
    EXPECT_EQ(app.capture_mode, CaptureMode::Burst);
    EXPECT_EQ(app.exposure_ms, 10.0);
    EXPECT_EQ(app.gain, 1.0);
    EXPECT_EQ(app.device_gain, 1.0);
    EXPECT_EQ(app.exposure_range_ms, (tarmel::RangeInclusive<double>{0.012, 2000.0}));
    EXPECT_EQ(app.gain_range, (tarmel::RangeInclusive<double>{1.0, 5.0}));
    EXPECT_EQ(app.repaint_rate_hz, 20.0f);
    EXPECT_EQ(app.averages, 1u);
    EXPECT_EQ(app.bg_ref_averages, 10u);
    EXPECT_EQ(app.offset_mv, 0);
    EXPECT_EQ(app.device_offset_mv, 0);
    EXPECT_EQ(app.averages_range, (tarmel::RangeInclusive<std::uint32_t>{1, 100}));
    EXPECT_EQ(app.bg_ref_averages_range, (tarmel::RangeInclusive<std::uint32_t>{1, 1000}));
    EXPECT_EQ(app.offset_range_mv, (tarmel::RangeInclusive<std::int32_t>{-300, 300}));
    EXPECT_FALSE(app.latest_spectrum || app.background || app.reference);
    EXPECT_TRUE(app.device_id.empty());
    EXPECT_EQ(app.tab, Tab::First);

    struct Flag {
        const char* name;
        bool value;
        bool expected;
    };
    const Flag flags[] = {
        {"freeze_warning_pending", app.freeze_warning_pending, false},
        {"multi_save_request", app.multi_save_request, false},
        {"multi_append_request", app.multi_append_request, false},
        {"multi_finish_request", app.multi_finish_request, false},
        {"last_save_multi", app.last_save_multi, false},
        {"band_final_row_pending", app.band_final_row_pending, false},
        {"loaddata_show_live", app.loaddata_show_live, true},
        {"show_background", app.show_background, true},
        {"show_reference", app.show_reference, true},
        {"subtract_background", app.subtract_background, false},
        {"side_panel_shown", app.side_panel_shown, true},
        {"sensor_class_100", app.sensor_class_100, true},
        {"continuous", app.continuous, false},
        {"single_request", app.single_request, false},
        {"multi_running", app.multi_running, false},
        {"background_pending", app.background_pending, false},
        {"reference_pending", app.reference_pending, false},
        {"dark_mode", app.dark_mode, true},
        {"connected", app.connected, true},
        {"has_calibration", app.has_calibration, false},
        {"show_connection_warning", app.show_connection_warning, true},
        {"waiting_for_device", app.waiting_for_device, false},
        {"exit_dialog_open", app.exit_dialog_open, false},
        {"save_single_request", app.save_single_request, false},
        {"save_multi_request", app.save_multi_request, false},
        {"band_start_stop_request", app.band_start_stop_request, false},
        {"band_pause_request", app.band_pause_request, false},
        {"fullscreen", app.fullscreen, false},
        {"shutdown_requested", app.shutdown_requested, false},
        {"main_shows_logo", app.main_shows_logo, true},
        {"band_shows_logo", app.band_shows_logo, true},
        {"loaddata_shows_logo", app.loaddata_shows_logo, true},
        {"text_input_focused", app.text_input_focused, false},
        {"absence_logged", app.absence_logged, false},
        {"update_window_closed", app.update_window_closed, false},
        {"updates_ignored_at_start", app.updates_ignored_at_start, false},
    };
    for (const Flag& f : flags) {
        EXPECT_EQ(f.value, f.expected) << f.name;
    }
}

TEST(AppState, TabTextsAndPanelIds) {
    struct Case {
        Tab tab;
        int value;
        const char* text;
        const char* name;
    };
    const Case cases[] = {
        {Tab::First, 0, "📌 Main Panel", "First"},
        {Tab::Second, 1, "🕑 Band Monitoring", "Second"},
        {Tab::Third, 2, "🗁 Load Data", "Third"},
        {Tab::Fourth, 3, "❔ About", "Fourth"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(static_cast<int>(c.tab), c.value);
        EXPECT_EQ(tarmel::tab_text(c.tab), c.text);
        EXPECT_EQ(tarmel::tab_debug_name(c.tab), c.name);
    }
}

TEST(AppState, CaptureModeTexts) {
    struct Case {
        CaptureMode mode;
        int value;
        double interval_s;
        const char* shown;
        const char* in_files;
    };
    const Case cases[] = {
        {CaptureMode::Burst, 0, 1.0, "Burst", "Burst"},
        {CaptureMode::Periodic, 1, 1.0, "Periodic", "Periodic (1 s)"},
        {CaptureMode::Periodic, 1, 0.1, "Periodic", "Periodic (0.1 s)"},
        {CaptureMode::Periodic, 1, 2.5, "Periodic", "Periodic (2.5 s)"},
        {CaptureMode::Periodic, 1, 60.0, "Periodic", "Periodic (60 s)"},
        {CaptureMode::Trigger, 2, 1.0, "External Trigger", "Triggered"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in_files);
        EXPECT_EQ(static_cast<int>(c.mode), c.value);
        EXPECT_EQ(tarmel::capture_mode_text(c.mode), c.shown);
        EXPECT_EQ(tarmel::capture_mode_file_text(c.mode, c.interval_s), c.in_files);
    }
}

TEST(AppStateDeathTest, NoClockIsAViolatedInvariant) {
    EXPECT_DEATH(App::create(tarmel::Services{}), "App needs a clock");
}

}  // namespace
