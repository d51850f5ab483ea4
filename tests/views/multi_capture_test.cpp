/*
 * Drives the multi-spectra options through simulated frames, clicks and hovers, and checks both
 * what is drawn and what ends up in the App. The fixture owns the App, a UiDriver that draws the
 * options from that same App, and a temporary folder for the files a started capture creates. A
 * test writes App fields directly, lets frames run so that the drawn items catch up, and then
 * looks items up by label or id. Clicks go the other way: they change App fields, which the test
 * reads back.
 */
#include "views/multi_capture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "captured_log.h"
#include "model/app.h"
#include "view_fixture.h"

namespace tarmel {
namespace {

using testing::make_test_app;
using testing::UiDriver;

class MultiCapture : public ::testing::Test {
  protected:
    App app = make_test_app();
    // The lambda reaches app through this, so a field changed between two frames is seen by the
    // next one.
    UiDriver ui{[this] {
        // The panel is a local of the lambda, so the options are drawn while it is in scope and it
        // ends with the frame.
        ui::Panel central = ui::Panel::central();
        multi_spectra_options(app);
    }};
    void SetUp() override {
        // A periodic start creates its file at once.
        app.save_options.folder = folder;
        // One frame is drawn up front because a test may look items up before it runs any frame
        // itself, as the mode selector test does.
        ui.run_frames(1);
    }
    testing::TempFolder folder_{"tarmel_multi_capture"};
    // Initialised from folder_, so it has to stay declared after it. SetUp may use it although it
    // stands above, since it runs on the finished object.
    const std::filesystem::path folder = folder_.path();
};

TEST_F(MultiCapture, ModeSelectorOpensTheChosenModesSection) {
    EXPECT_EQ(ui.checked("Burst"), true);
    EXPECT_EQ(ui.checked("Periodic"), false);
    EXPECT_EQ(ui.checked("External Trigger"), false);
    // The interval field belongs to the Periodic section, so its absence tells that this section
    // is closed.
    EXPECT_EQ(ui.find("multi_interval"), nullptr);

    ASSERT_TRUE(ui.click("Periodic"));
    EXPECT_EQ(app.capture_mode, CaptureMode::Periodic);
    // The click has already set the mode. One more frame draws the selector and the section from
    // it.
    ui.run_frames(1);
    EXPECT_EQ(ui.checked("Periodic"), true);
    EXPECT_EQ(ui.checked("Burst"), false);
    ASSERT_NE(ui.find("multi_interval"), nullptr);
    EXPECT_EQ(ui.find("multi_interval")->value, "1.0");
    EXPECT_EQ(ui.find("0 / 10")->kind, "progress");

    // Clicking the open section's header does not close it: the mode decides.
    ASSERT_TRUE(ui.click("Periodic"));
    ui.run_frames(2);
    EXPECT_EQ(ui.checked("Periodic"), true);

    ASSERT_TRUE(ui.click("External Trigger"));
    EXPECT_EQ(app.capture_mode, CaptureMode::Trigger);
    ui.run_frames(1);
    EXPECT_EQ(ui.checked("Periodic"), false);
    EXPECT_EQ(ui.checked("External Trigger"), true);
    EXPECT_EQ(ui.find("multi_interval"), nullptr);
    ASSERT_NE(ui.find("trigger_timeout"), nullptr);

    ASSERT_TRUE(ui.click("Burst"));
    EXPECT_EQ(app.capture_mode, CaptureMode::Burst);
}

TEST_F(MultiCapture, BurstNeedsSensorClass100AndTheNoticeNamesWhatDoesNotAverage) {
    struct Case {
        bool class_100;
        CaptureMode mode;
        const char* notice;  // nullptr: none
    };
    // With sensor class 100 the notice names Burst and Trigger together, without it Burst alone.
    // The Periodic row expects no notice whatever the sensor class allows.
    const Case cases[] = {
        {true, CaptureMode::Burst,
         "❕Number of averages is not taken into account in Burst/Trigger modes."},
        {false, CaptureMode::Trigger,
         "❕Number of averages is not taken into account in Burst mode."},
        {true, CaptureMode::Periodic, nullptr},
    };
    for (const Case& c : cases) {
        app.sensor_class_100 = c.class_100;
        app.capture_mode = c.mode;
        ui.run_frames(2);
        EXPECT_EQ(averaging_notice(app), c.notice ? c.notice : "");
        if (c.notice) {
            EXPECT_NE(ui.find(c.notice), nullptr);
        }
        EXPECT_EQ(ui.enabled("Burst"), c.class_100);
        EXPECT_EQ(ui.hover_text("Burst"),
                  c.class_100 ? "" : "Not available for this spectrometer model");
    }
}

TEST_F(MultiCapture, SaveMultiSpectraNeedsANameAndADevice) {
    struct Case {
        const char* name;
        bool auto_naming, connected, enabled;
    };
    // The first two rows differ only in auto_naming, which is thus enough to enable the button.
    // The last two differ only in connected, so a name without a device is not enough.
    const Case cases[] = {{"", true, true, true},
                          {"", false, true, false},
                          {"run", false, true, true},
                          {"run", false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.name << c.auto_naming << c.connected);
        app.save_options.file_name = c.name;
        app.save_options.auto_naming = c.auto_naming;
        app.connected = c.connected;
        ui.run_frames(1);
        EXPECT_EQ(ui.enabled("Save Multi Spectra"), c.enabled);
        EXPECT_EQ(ui.hover_text("Save Multi Spectra"),
                  c.enabled ? "Keyboard shortcut: Ctrl+M" : "Missing file name");
        // Ctrl+M follows the same rule.
        app.save_multi_request = true;
        // An earlier row may have started a capture. Without this reset its running state would
        // pass for the result of the request in this row.
        app.multi_running = false;
        ui.run_frames(1);
        // Lowered by hand, so that the request is not still pending when the next row draws its
        // first frame.
        app.save_multi_request = false;
        EXPECT_EQ(app.multi_running, c.enabled);
    }
    const auto* button = ui.find("Save Multi Spectra");
    // Lower bounds only: a button larger than 150 by 30 passes as well.
    EXPECT_GE(button->max.x - button->min.x, 150.0f);
    EXPECT_GE(button->max.y - button->min.y, 30.0f);
}

TEST_F(MultiCapture, TheModeCannotChangeWhileACaptureIsUnderWay) {
    const std::string locked = "Stop the capture to change the mode";
    app.capture_mode = CaptureMode::Periodic;
    // Set directly instead of by a click on the save button, so the lock is shown to follow from
    // this flag alone.
    app.multi_running = true;
    for (const bool class_100 : {true, false}) {
        SCOPED_TRACE(class_100);
        app.sensor_class_100 = class_100;
        ui.run_frames(2);
        for (const char* entry : {"Burst", "Periodic", "External Trigger"}) {
            EXPECT_EQ(ui.enabled(entry), false) << entry;
        }
        EXPECT_EQ(ui.hover_text("Periodic"), locked);
        EXPECT_EQ(ui.hover_text("External Trigger"), locked);
        // Two reasons can apply to Burst at once. The one about the spectrometer model wins over
        // the one about the running capture.
        EXPECT_EQ(ui.hover_text("Burst"),
                  class_100 ? locked : "Not available for this spectrometer model");
        // Both clicks have to return true although the entries are disabled, so their result says
        // nothing about the lock. The unchanged mode checked below does.
        ASSERT_TRUE(ui.click("External Trigger"));
        ASSERT_TRUE(ui.click("Burst"));
        EXPECT_EQ(app.capture_mode, CaptureMode::Periodic);
        // Only the choice is locked: the periodic settings, progress and "Stop" stay live.
        EXPECT_EQ(ui.enabled("multi_interval"), true);
        EXPECT_EQ(ui.enabled("0 / 10"), true);
        EXPECT_EQ(ui.enabled("Stop"), true);
    }
}

TEST_F(MultiCapture, CtrlMStartsNothingWhileACaptureRunsButTheButtonStartsOver) {
    // Opened before the first click, so that it is listening when the second click ends the first
    // capture.
    testing::CapturedLog log;
    app.capture_mode = CaptureMode::Periodic;
    ASSERT_TRUE(ui.click("Save Multi Spectra"));
    ASSERT_TRUE(app.multi_running);
    const auto first = app.save_options.multi_path;
    // Pretends that two spectra are done. Ctrl+M must leave the 2 alone, while the restart further
    // down is recognised by its return to 0.
    app.multi_done = 2;

    app.save_multi_request = true;
    ui.run_frames(1);
    app.save_multi_request = false;
    EXPECT_TRUE(app.multi_running);
    EXPECT_EQ(app.multi_done, 2u);
    EXPECT_EQ(app.save_options.multi_path, first);
    EXPECT_EQ(ui.hover_text("Save Multi Spectra"), "Keyboard shortcut: Ctrl+M");

    // A click ends the running capture as "Stop" would and starts a new file.
    ASSERT_TRUE(ui.click("Save Multi Spectra"));
    EXPECT_TRUE(app.multi_running);
    EXPECT_EQ(app.multi_done, 0u);
    // The two starts lie only a few frames apart, and still the second must not reuse the first
    // file's path.
    EXPECT_NE(app.save_options.multi_path, first);
    EXPECT_TRUE(log.contains(spdlog::level::info, "Tarmel::main_panel",
                             "Finished capturing multispectra in periodic mode."));
}

TEST_F(MultiCapture, StopOnlyInThePeriodicModeAndOnlyWhileRunning) {
    for (const CaptureMode mode : {CaptureMode::Burst, CaptureMode::Trigger}) {
        app.capture_mode = mode;
        // Running is true in both modes, so only the mode can be what keeps "Stop" away.
        app.multi_running = true;
        ui.run_frames(1);
        EXPECT_EQ(ui.find("Stop"), nullptr);
    }
    app.capture_mode = CaptureMode::Periodic;
    app.multi_running = false;
    ui.run_frames(1);
    EXPECT_EQ(ui.enabled("Stop"), false);
    // The start in this frame enables "Stop" in the same frame.
    ASSERT_TRUE(ui.click("Save Multi Spectra"));
    EXPECT_TRUE(app.multi_running);
    EXPECT_EQ(ui.enabled("Stop"), true);
    ASSERT_TRUE(ui.click("Stop"));
    EXPECT_FALSE(app.multi_running);
}

TEST_F(MultiCapture, SlidersKeepTheirRanges) {
    // Values outside a slider's range are written back to the App, not merely shown clamped:
    // 500000 becomes 200000, an interval of 0.01 becomes 0.1 and a timeout of 1.0 becomes 5.0. The
    // mode is chosen before the frames run because the interval and the timeout are drawn only in
    // their own sections.
    app.multi_count = 500000;
    app.capture_mode = CaptureMode::Periodic;
    app.multi_interval_s = 0.01;
    ui.run_frames(2);
    EXPECT_EQ(app.multi_count, 200000u);
    EXPECT_EQ(ui.find("multi_count")->value, "200000");
    EXPECT_EQ(app.multi_interval_s, 0.1);
    app.capture_mode = CaptureMode::Trigger;
    app.trigger_timeout_s = 1.0;
    ui.run_frames(2);
    EXPECT_EQ(app.trigger_timeout_s, 5.0);
}

}  // namespace
}  // namespace tarmel
