#include "model/main_panel_saving.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "captured_log.h"
#include "files_fixture.h"
#include "model/app.h"
#include "model/traces.h"

namespace tarmel {
namespace {

using namespace std::chrono_literals;
using spdlog::level::err;
using spdlog::level::info;
using testing::CapturedLog;
namespace fs = std::filesystem;

constexpr const char* kPanel = "Tarmel::main_panel";

class MainPanelSaving : public testing::FilesFixture {
  protected:
    std::vector<fs::path> files_in(const fs::path& folder) const {
        std::vector<fs::path> out;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.is_regular_file()) {
                out.push_back(entry.path());
            }
        }
        return out;
    }
    CapturedLog log;
};

TEST(SaveRules, FileNameTracesAndDevice) {
    struct Case {
        const char* name;
        bool auto_naming;
        bool trace_data;
        bool connected;
        bool single;
        bool multi;
    };
    const Case cases[] = {
        {"", true, true, true, true, true},       {"", false, true, true, false, false},
        {"x", false, true, true, true, true},     {"", true, false, true, false, true},
        {"x", false, false, false, false, false}, {"x", false, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.auto_naming ? " auto" : "") +
                     (c.trace_data ? " data" : "") + (c.connected ? " connected" : ""));
        Services services;
        services.clock = std::make_shared<testing::FakeClock>();
        services.documents_dir = testing::process_temp_folder().path();
        App app = App::create(services);
        app.save_options.file_name = c.name;
        app.save_options.auto_naming = c.auto_naming;
        app.connected = c.connected;
        if (c.trace_data) {
            app.traces.traces[3].data = Spectrum(2048, 1.0);
        }
        EXPECT_EQ(single_save_allowed(app), c.single);
        EXPECT_EQ(multi_save_allowed(app), c.multi);
    }
}

TEST_F(MainPanelSaving, FreezeEstimateDecidesBetweenWarningAndImmediateStart) {
    struct Case {
        CaptureMode mode;
        double exposure_ms;
        std::uint64_t count;
        double timeout_s;
        const char* warning;  // nullptr: starts at once
    };
    const Case cases[] = {
        {CaptureMode::Burst, 10.0, 80, 10.0, nullptr},
        {CaptureMode::Burst, 10.0, 81, 10.0,
         "This action will temporarily freeze the program for approximately 1.00s."},
        {CaptureMode::Burst, 1000.0, 2, 10.0,
         "This action will temporarily freeze the program for approximately 2.00s."},
        // The exposure counts at least 0.1 ms: 2.5 ms x 400 = 1 s exactly asks first.
        {CaptureMode::Burst, 0.012, 400, 10.0,
         "This action will temporarily freeze the program for approximately 1.00s."},
        {CaptureMode::Burst, 0.012, 399, 10.0, nullptr},
        {CaptureMode::Trigger, 10.0, 10, 10.0,
         "This action will temporarily freeze the program until either\n10 trigger events occur "
         "or 10s have passed."},
        {CaptureMode::Trigger, 10.0, 3, 12.5,
         "This action will temporarily freeze the program until either\n3 trigger events occur "
         "or 12.5s have passed."},
        {CaptureMode::Trigger, 10.0, 3, 0.5, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        App& a = app();
        a.capture_mode = c.mode;
        a.exposure_ms = c.exposure_ms;
        a.multi_count = c.count;
        a.trigger_timeout_s = c.timeout_s;
        a.multi_running = a.freeze_warning_pending = a.last_save_multi = false;
        a.freeze_warning_text.clear();
        start_multi_capture(a, 5.0);
        EXPECT_TRUE(a.last_save_multi);
        EXPECT_EQ(a.freeze_warning_pending, c.warning != nullptr);
        EXPECT_EQ(a.multi_running, c.warning == nullptr);
        EXPECT_EQ(a.freeze_warning_text, c.warning ? c.warning : "");
    }
    EXPECT_TRUE(files_in(dir_).empty()) << "bursts and triggered captures write after capturing";
    app().exposure_ms = 10.0;
    app().multi_count = 81;
    EXPECT_EQ(burst_freeze_estimate(app()), 1004400000ns);
}

TEST_F(MainPanelSaving, PeriodicStartCreatesTheFileAndRestartsTheCount) {
    App& a = app();
    a.capture_mode = CaptureMode::Periodic;
    a.multi_done = 7;
    clock_->advance(3s);
    start_multi_capture(a, 12.0);
    EXPECT_TRUE(a.multi_running);
    EXPECT_EQ(a.multi_done, 0u);
    EXPECT_EQ(a.multi_last, clock_->monotonic_now());
    ASSERT_TRUE(a.save_options.multi_path.has_value());
    EXPECT_TRUE(fs::exists(*a.save_options.multi_path));
    EXPECT_TRUE(log.contains(info, kPanel, "Started capturing multispectra in periodic mode."));
    // Created, not saved: the status line waits for the rows.
    EXPECT_EQ(a.save_options.multi_saved_at, SaveOptions::kNever);
}

TEST_F(MainPanelSaving, FinishAndStopKeepAFailureOnShow) {
    struct Case {
        bool stop;  // "Stop" rather than the end of the count
        bool failed;
        const char* end_record;
    };
    const Case cases[] = {
        {true, false, "Finished capturing multispectra in periodic mode."},
        {true, true, "Finished capturing multispectra in periodic mode."},
        {false, false, "Finshed capturing multispectra in periodic mode."},
        {false, true, "Finshed capturing multispectra in periodic mode."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end_record + std::string(c.failed ? " failed" : ""));
        log.clear();
        App& a = app();
        a.save_options.multi_path = dir_ / "series.csv";
        a.save_options.multi_failed = c.failed;
        a.save_options.multi_saved_at = 1.0;
        a.multi_running = c.stop;
        a.multi_finish_request = !c.stop;
        if (c.stop) {
            stop_periodic_capture(a, 9.0);
        } else {
            service_multi_requests(a, 9.0);
        }
        EXPECT_FALSE(a.multi_running);
        EXPECT_FALSE(a.multi_finish_request);
        EXPECT_EQ(a.save_options.multi_failed, c.failed);
        EXPECT_EQ(a.save_options.multi_saved_at, c.failed ? 1.0 : 9.0);
        EXPECT_TRUE(log.contains(info, kPanel, c.end_record));
        EXPECT_EQ(log.contains(info, "Tarmel::save_file",
                               "Successfully saved file 'Some(\"" + (dir_ / "series.csv").string() +
                                   "\")'."),
                  !c.failed);
    }
}

TEST_F(MainPanelSaving, SingleSaveRecordsItsResultAndLogsIt) {
    App& a = app();
    a.last_save_multi = true;
    a.traces.traces[0].data = Spectrum(2048, 3.0);
    a.traces.traces[0].visible = true;
    save_single_and_record(a, 4.0);
    EXPECT_FALSE(a.last_save_multi);
    EXPECT_FALSE(a.save_options.single_failed);
    EXPECT_FALSE(a.save_options.status_dismissed);
    EXPECT_EQ(a.save_options.single_saved_at, 4.0);
    ASSERT_TRUE(a.save_options.single_path.has_value());
    EXPECT_TRUE(log.contains(
        info, kPanel,
        "Successfully saved file 'Some(\"" + a.save_options.single_path->string() + "\")'."));
    EXPECT_EQ(main_panel_save_result(a).saved_at, 4.0);

    // Under automatic naming the error record names nothing between its quotes.
    a.save_options.folder = read_only_folder();
    a.save_options.status_dismissed = true;
    save_single_and_record(a, 6.0);
    EXPECT_TRUE(a.save_options.single_failed);
    EXPECT_FALSE(a.save_options.status_dismissed);
    EXPECT_EQ(a.save_options.single_saved_at, 6.0);
    EXPECT_TRUE(log.contains(err, kPanel, "Failed to save file ''."));
    a.save_options.auto_naming = false;
    a.save_options.file_name = "my \"run\"";
    save_single_and_record(a, 7.0);
    EXPECT_TRUE(log.contains(err, kPanel, "Failed to save file 'my \"run\"'."));
    // The typed name reads as typed, but nothing that cannot print reaches the log raw.
    a.save_options.file_name = "\u202Erun\x7f";
    save_single_and_record(a, 8.0);
    EXPECT_TRUE(log.contains(err, kPanel, "Failed to save file '\\u{202e}run\\u{7f}'."));
    EXPECT_EQ(files_in(dir_).size(), 1u);
}

TEST_F(MainPanelSaving, IncludeFlagsFollowTheSpectraOnce) {
    App& a = app();
    SaveOptions& o = a.save_options;
    update_auto_includes(a);
    EXPECT_FALSE(o.include_background);

    a.background = Spectrum(2048, 1.0);
    update_auto_includes(a);
    EXPECT_TRUE(o.include_background);
    // Switched off by hand, it stays off while that Background exists.
    o.include_background = false;
    update_auto_includes(a);
    EXPECT_FALSE(o.include_background);

    a.reference = Spectrum(2048, 2.0);
    update_auto_includes(a);
    EXPECT_TRUE(o.include_reference);
    o.data_mode = YMode::Absorbance;
    update_auto_includes(a);
    EXPECT_EQ(o.data_mode, YMode::Absorbance);

    // Deleting the Reference returns the rows to Raw and drops its flag.
    a.reference.reset();
    update_auto_includes(a);
    EXPECT_EQ(o.data_mode, YMode::Raw);
    EXPECT_FALSE(o.include_reference);
    EXPECT_FALSE(o.include_background);

    // A new Background after a deletion switches its flag on again.
    a.background.reset();
    update_auto_includes(a);
    a.background = Spectrum(2048, 1.0);
    update_auto_includes(a);
    EXPECT_TRUE(o.include_background);
}

TEST(SaveStatus, ShowsTwoSecondsThenUntilThePointerMoves) {
    struct Case {
        double saved_at, now;
        bool dismissed;
        bool shown;
    };
    const Case cases[] = {
        {SaveOptions::kNever, 100.0, true, false},
        // A kind never saved stays hidden although another kind's result cleared the flag.
        {SaveOptions::kNever, 100.0, false, false},
        {10.0, 10.0, true, true},
        {10.0, 12.0, true, true},
        {10.0, 12.001, true, false},
        {10.0, 500.0, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(save_status_visible(c.saved_at, c.now, c.dismissed), c.shown)
            << c.saved_at << " " << c.now << " " << c.dismissed;
    }
}

}  // namespace
}  // namespace tarmel
