/*
 * Draws the main page through a UiDriver and checks the widgets it produces together with the App
 * state behind them. Data flows both ways: a test writes App fields and runs a frame so that the
 * widgets pick them up, or clicks a widget and reads the App field it changed. Widgets are found
 * by label, with an index where a label repeats. Two fixtures hold an App and a driver bound to
 * it; two plain tests call the text functions directly, and one draws a single group of controls
 * outside the main page.
 */
#include "views/main_panel.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "view_fixture.h"
#include "views/page_frame.h"

namespace tarmel {
namespace {

using testing::constant_spectrum;
using testing::last_cursor;
using testing::make_test_app;
using testing::UiDriver;

// The two leading spaces are part of the key handed to the driver's lookups, so keep them when
// changing the label.
constexpr const char* kDot = "  🔵";

class MainPanel : public ::testing::Test {
  protected:
    // Declared before ui, whose lambda captures this and draws app. Members are built in order and
    // destroyed in reverse, so app outlives the driver that refers to it.
    App app = make_test_app();
    UiDriver ui{[this] { main_page(app); }};

    // While main_shows_logo is set the trace mode selector is disabled, so the flag is cleared
    // first. The one frame then gives the first lookup of a test some drawn widgets to find.
    void SetUp() override {
        app.main_shows_logo = false;
        ui.run_frames(1);
    }
};

TEST(DeviceStatus, TextAndBrightenedColourFollowTheConnection) {
    struct Case {
        bool connected, warning, calibrated;
        const char* text;
        ui::Color color;
    };
    // The first two rows share their text and differ in colour, so the colour carries state that
    // the text does not. In the last row the device is connected but has_calibration is false, and
    // the missing axis is reported in place of the serial number.
    const Case cases[] = {
        {false, true, false, "No device connected", ui::rgb(133, 133, 133)},
        {false, false, true, "No device connected", ui::rgb(255, 0, 0)},
        {true, false, true, "Connected to device with SN: SIM-0001", ui::rgb(39, 201, 153)},
        {true, true, false, "Device missing x axis", ui::rgb(255, 165, 125)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        App app = make_test_app();
        app.connected = c.connected;
        app.show_connection_warning = c.warning;
        app.has_calibration = c.calibrated;
        const DeviceStatus status = device_status(app);
        EXPECT_EQ(status.text, c.text);
        EXPECT_EQ(status.color, c.color);
    }
    // The serial number is the instrument's text: a line break in it stays on the one line.
    App app = make_test_app();
    app.connected = true;
    app.has_calibration = true;
    // The hex escape ends at the bracket, which is not a hex digit, so the id holds a newline, an
    // ESC character and the printable text [2J.
    app.device_id = "SN-1\nforged\x1b[2J";
    EXPECT_EQ(device_status(app).text, "Connected to device with SN: SN-1\uFFFDforged\uFFFD[2J");
}

TEST_F(MainPanel, StatusDotExplainsItselfEvenWhileTheControlsAreDisabled) {
    EXPECT_EQ(ui.hover_text(kDot), "Connected to device with SN: SIM-0001");
    EXPECT_EQ(last_cursor(ui), ui::Cursor::Help);

    app.connected = false;
    app.show_connection_warning = true;
    ui.run_frames(1);
    // The dot is greyed out with its surroundings, yet its tooltip and Help cursor must survive,
    // because this is when the user needs to learn what is wrong.
    EXPECT_EQ(ui.enabled(kDot), false);
    EXPECT_EQ(ui.hover_text(kDot), "No device connected");
    EXPECT_EQ(last_cursor(ui), ui::Cursor::Help);
}

TEST(ContinuousButton, ShowsTheKeyHintOnlyForSlowSpectra) {
    struct Case {
        bool continuous;
        std::uint32_t averages;
        double exposure_ms;
        const char* text;
    };
    // The hint depends on averages times exposure, with 700 ms as the inclusive limit: 7 x 100 =
    // 700 shows it, 7 x 99.9 = 699.3 does not, and neither does 1 x 699.999. The first row
    // multiplies to 200000 but is not continuous, so the start label stays.
    const Case cases[] = {
        {false, 100, 2000, "▶ Continuous"}, {true, 7, 100, "Press `Space`\nto stop"},
        {true, 7, 99.9, "⏹ Stop"},        {true, 1, 700, "Press `Space`\nto stop"},
        {true, 1, 699.999, "⏹ Stop"},
    };
    for (const Case& c : cases) {
        App app = make_test_app();
        app.continuous = c.continuous;
        app.averages = c.averages;
        app.exposure_ms = c.exposure_ms;
        EXPECT_EQ(continuous_button_text(app), c.text) << c.averages << " x " << c.exposure_ms;
    }
}

TEST_F(MainPanel, ContinuousAndSingleButtons) {
    EXPECT_EQ(ui.hover_text("▶ Continuous"), "Keyboard shortcut: Ctrl+Space");
    EXPECT_EQ(ui.hover_text("▶ Single"), "Keyboard shortcut: Space");
    ASSERT_TRUE(ui.click("▶ Single"));
    EXPECT_TRUE(app.single_request);
    // Nothing in this test consumes the request, so it is cleared by hand. The check after "⏹
    // Stop" can then prove that starting and stopping continuous acquisition raised no single
    // request.
    app.single_request = false;

    // The click that starts continuous acquisition greys "▶ Single" out in the same frame.
    ASSERT_TRUE(ui.click("▶ Continuous"));
    EXPECT_TRUE(app.continuous);
    EXPECT_EQ(ui.enabled("▶ Single"), false);
    ui.run_frames(1);
    EXPECT_EQ(ui.hover_text("▶ Single"), "");
    ASSERT_TRUE(ui.click("⏹ Stop"));
    EXPECT_FALSE(app.continuous);
    EXPECT_EQ(ui.enabled("▶ Single"), true);
    EXPECT_FALSE(app.single_request);

    // 7 x 100 ms reaches the 700 ms limit, so the continuous button switches to its two-line hint.
    // The size of "▶ Single" is measured next to that taller label.
    app.continuous = true;
    app.exposure_ms = 100;
    app.averages = 7;
    ui.run_frames(1);
    ASSERT_NE(ui.find("Press `Space`\nto stop"), nullptr);
    const auto* single = ui.find("▶ Single");
    EXPECT_GE(single->max.x - single->min.x, 100.0f);
    EXPECT_GE(single->max.y - single->min.y, 40.0f);
}

TEST_F(MainPanel, WithoutADeviceTheInstrumentControlsAreDisabled) {
    app.connected = false;
    ui.run_frames(1);
    for (const char* label :
         {"▶ Continuous", "▶ Single", "exposure_time", "averages", "Capture Background", "Raw"}) {
        EXPECT_EQ(ui.enabled(label), false) << label;
    }
    // The result of the click is not asserted, since the button is disabled; what matters is that
    // no request reaches App.
    ui.click("▶ Single");
    EXPECT_FALSE(app.single_request);
}

TEST_F(MainPanel, AnOpenModalWindowDisablesTheWholeSidePanel) {
    // Pointers to members let one body test both flags. Each flag is cleared again before the next
    // is set, so either one alone is shown to disable the panel.
    for (bool App::*flag : {&App::exit_dialog_open, &App::freeze_warning_pending}) {
        app.*flag = true;
        ui.run_frames(1);
        for (const char* label : {"▶ Single", "Capture Reference", "Transmission", "Autoscale Y"}) {
            EXPECT_EQ(ui.enabled(label), false) << label;
        }
        app.*flag = false;
        ui.run_frames(1);
        EXPECT_EQ(ui.enabled("Capture Reference"), true);
    }
}

// A fresh window's controls show what the program starts with; before an instrument has given
// its gain and offset, "Reset Gain and Offset" goes back to those starting values.
TEST_F(MainPanel, AFreshWindowShowsTheStartingSettings) {
    ASSERT_TRUE(ui.click("Advanced settings"));
    ui.run_frames(1);
    EXPECT_EQ(ui.find("exposure_time")->value, "10.00 ms");
    EXPECT_EQ(ui.find("averages")->value, "1");
    EXPECT_EQ(ui.find("bg_ref_averages")->value, "10");
    EXPECT_EQ(ui.find("gain")->value, "1.0 V/V");
    EXPECT_EQ(ui.find("offset")->value, "0 mV");
    EXPECT_EQ(ui.checked("Raw"), true);
    EXPECT_EQ(ui.checked("Subtract Background"), false);
    EXPECT_NE(ui.find("▶ Continuous"), nullptr);

    // Both values are moved off their starting points, or the reset would have nothing to undo and
    // the checks would pass without it.
    app.gain = 3.5;
    app.offset_mv = 120;
    ui.run_frames(1);
    ASSERT_TRUE(ui.click("Reset Gain and Offset"));
    ui.run_frames(1);
    EXPECT_EQ(ui.find("gain")->value, "1.0 V/V");
    EXPECT_EQ(ui.find("offset")->value, "0 mV");
}

// Out-of-range values are written straight into App, bypassing the sliders' own input. Drawing one
// frame is enough to pull them back into range, so App itself is corrected and not just the
// displayed text.
TEST_F(MainPanel, SlidersClampToBothEndsOfTheirRangesWithTheirUnits) {
    ASSERT_TRUE(ui.click("Advanced settings"));
    struct Values {
        double exposure_ms;
        std::uint32_t averages, bg_ref_averages;
        double gain;
        std::int32_t offset_mv;
    };
    struct Case {
        const char* what;
        Values set, clamped;
        const char *averages_text, *gain_text, *offset_text;
    };
    // Each row pushes all five values past the same end. For example, an offset of -500 becomes
    // -300 and is shown as "-300 mV", while an exposure of 5000 becomes 2000.
    const Case cases[] = {
        {"below", {0.0, 0, 0, 0.0, -500}, {0.012, 1, 1, 1.0, -300}, "1", "1.0 V/V", "-300 mV"},
        {"above",
         {5000, 500, 5000, 9, 500},
         {2000, 100, 1000, 5.0, 300},
         "100",
         "5.0 V/V",
         "300 mV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app.exposure_ms = c.set.exposure_ms;
        app.averages = c.set.averages;
        app.bg_ref_averages = c.set.bg_ref_averages;
        app.gain = c.set.gain;
        app.offset_mv = c.set.offset_mv;
        ui.run_frames(1);
        // 0.012 has no exact binary form, so the exposure is compared with a tolerance of a few
        // units in the last place. The gain limits 1.0 and 5.0 are exact and can be compared
        // directly.
        EXPECT_DOUBLE_EQ(app.exposure_ms, c.clamped.exposure_ms);
        EXPECT_EQ(app.averages, c.clamped.averages);
        EXPECT_EQ(app.bg_ref_averages, c.clamped.bg_ref_averages);
        EXPECT_EQ(app.gain, c.clamped.gain);
        EXPECT_EQ(app.offset_mv, c.clamped.offset_mv);
        EXPECT_EQ(ui.find("averages")->value, c.averages_text);
        EXPECT_EQ(ui.find("gain")->value, c.gain_text);
        EXPECT_EQ(ui.find("offset")->value, c.offset_text);
        EXPECT_TRUE(ui.find("exposure_time")->value.ends_with(" ms"));
    }

    // Gain and offset are drawn only inside the open section.
    ASSERT_TRUE(ui.click("Advanced settings"));
    ui.run_frames(1);
    EXPECT_EQ(ui.checked("Advanced settings"), false);
    EXPECT_EQ(ui.find("gain"), nullptr);
    // 9 lies above the slider's maximum of 5.0 but stays as written: the clamp is part of drawing
    // the slider, and the closed section does not draw it.
    app.gain = 9;
    ui.run_frames(1);
    EXPECT_EQ(app.gain, 9);

    // The exposure floor follows the instrument's minimum.
    app.exposure_range_ms = {5.0, 2000.0};
    // 1.0 ms is well above the 0.012 floor of the table, so only the new minimum of 5.0 can raise
    // it.
    app.exposure_ms = 1.0;
    ui.run_frames(1);
    EXPECT_EQ(app.exposure_ms, 5.0);
}

TEST_F(MainPanel, ResetGainAndOffsetRestoresTheDeviceValues) {
    app.device_gain = 2.5;
    app.device_offset_mv = -20;
    app.gain = 4.0;
    app.offset_mv = 150;
    // The reset button belongs to the collapsible section, which must be opened and drawn before
    // the button can be clicked.
    ui.click("Advanced settings");
    ui.run_frames(1);
    // With device values present the reset goes to 2.5 and -20, not to the starting values of 1.0
    // and 0.
    ASSERT_TRUE(ui.click("Reset Gain and Offset"));
    EXPECT_EQ(app.gain, 2.5);
    EXPECT_EQ(app.offset_mv, -20);
}

TEST_F(MainPanel, CaptureButtonsRequestAMeasurementOnlyWhenNotContinuous) {
    struct Case {
        std::uint32_t averages;
        bool continuous;
        bool progress_cursor;
    };
    // The table crosses the average count with the acquisition mode to show that they act
    // separately. Continuous mode decides whether a single request is raised; the count decides
    // the cursor, with 10 averages giving Progress in both modes and 1 in neither.
    for (const Case c : {Case{1, false, false}, Case{10, false, true}, Case{1, true, false},
                         Case{10, true, true}}) {
        for (const char* button : {"Capture Background", "Capture Reference"}) {
            SCOPED_TRACE(::testing::Message() << button << " " << c.averages << c.continuous);
            app.bg_ref_averages = c.averages;
            app.continuous = c.continuous;
            // All three flags are cleared in each round, so a flag left over from the previous
            // button cannot satisfy or spoil the checks. The pending flag is expected in either
            // mode, whereas single_request is expected only without continuous acquisition.
            app.single_request = app.background_pending = app.reference_pending = false;
            ASSERT_TRUE(ui.click(button));
            const bool background = std::string(button) == "Capture Background";
            EXPECT_EQ(app.background_pending, background);
            EXPECT_EQ(app.reference_pending, !background);
            EXPECT_EQ(app.single_request, !c.continuous);
            EXPECT_EQ(last_cursor(ui) == ui::Cursor::Progress, c.progress_cursor);
        }
    }
}

TEST_F(MainPanel, DeletingTheBackgroundAlsoStopsSubtractingIt) {
    // Both delete buttons have the same label, so the index tells them apart: 0 is the
    // Background's, 1 the Reference's. With no spectrum stored there is nothing to delete or
    // subtract.
    EXPECT_EQ(ui.enabled("🗑", 0), false);
    EXPECT_EQ(ui.enabled("🗑", 1), false);
    EXPECT_EQ(ui.enabled("Subtract Background"), false);

    app.background = constant_spectrum(100);
    app.reference = constant_spectrum(900);
    ui.run_frames(1);
    ASSERT_TRUE(ui.click("Subtract Background"));
    EXPECT_TRUE(app.subtract_background);

    // The Reference goes first to show that its removal leaves subtraction on; only losing the
    // Background turns it off.
    ASSERT_TRUE(ui.click("🗑", 1));  // the Reference's
    EXPECT_FALSE(app.reference.has_value());
    EXPECT_TRUE(app.subtract_background);
    ASSERT_TRUE(ui.click("🗑", 0));  // the Background's
    EXPECT_FALSE(app.background.has_value());
    EXPECT_FALSE(app.subtract_background);
}

TEST_F(MainPanel, RawOnlyControlsAreDisabledInDerivedModesButKeepTheirValues) {
    app.background = constant_spectrum(100);
    app.reference = constant_spectrum(900);
    ui.run_frames(1);
    // Hiding just the Background leaves the two eye buttons in different states, so the later
    // checks can tell a kept value from one reset to a common default.
    ASSERT_TRUE(ui.click("👁", 0));
    EXPECT_FALSE(app.show_background);
    EXPECT_EQ(ui.checked("👁", 1), true);
    app.subtract_background = true;

    for (const YMode mode : {YMode::Transmission, YMode::Absorbance}) {
        app.y_modes.mode = mode;
        ui.run_frames(1);
        EXPECT_EQ(ui.enabled("Subtract Background"), false);
        EXPECT_EQ(ui.enabled("👁", 0), false);
        EXPECT_EQ(ui.enabled("👁", 1), false);
        EXPECT_EQ(ui.checked("Subtract Background"), true);
        EXPECT_EQ(ui.checked("👁", 0), false);
        EXPECT_EQ(ui.checked("👁", 1), true);
        // Capturing is not tied to Raw mode, because the derived modes need these spectra too.
        EXPECT_EQ(ui.enabled("Capture Background"), true);
    }
}

TEST(BackgroundReferenceGroup, OnTheLoadDataPageFollowsTheLoadDataMode) {
    App app = make_test_app();
    app.tab = Tab::Third;
    app.background = constant_spectrum(100);
    app.y_modes.mode = YMode::Transmission;  // the Main Panel's mode does not count here
    // The group is drawn by itself, inside a central panel that lives until the lambda returns.
    UiDriver ui([&] {
        ui::Panel central = ui::Panel::central();
        background_reference_controls(app);
    });
    ui.run_frames(1);
    EXPECT_EQ(ui.enabled("Subtract Background"), true);
    // On this tab the mode is read from app.imported. The Main Panel's Transmission left the
    // control enabled above; Absorbance set here disables it.
    app.imported.y_modes.mode = YMode::Absorbance;
    ui.run_frames(1);
    EXPECT_EQ(ui.enabled("Subtract Background"), false);
}

TEST_F(MainPanel, TraceModeSelectorWaitsForTheFirstSpectrum) {
    app.main_shows_logo = true;
    ui.run_frames(1);
    EXPECT_EQ(ui.enabled("Transmission"), false);
    // A click on the greyed-out selector must leave the mode at Raw.
    ui.click("Transmission");
    EXPECT_EQ(app.y_modes.mode, YMode::Raw);

    app.main_shows_logo = false;
    ui.run_frames(1);
    EXPECT_EQ(ui.checked("Raw"), true);
    ASSERT_TRUE(ui.click("Absorbance"));
    EXPECT_EQ(app.y_modes.mode, YMode::Absorbance);
    ASSERT_TRUE(ui.click("Transmission"));
    EXPECT_EQ(app.y_modes.mode, YMode::Transmission);
    ui.run_frames(1);
    EXPECT_EQ(ui.checked("Transmission"), true);
    EXPECT_EQ(ui.checked("Raw"), false);
}

// The saving section at the end of the scroll area; a tall window keeps all of it in view.
class SavingSection : public ::testing::Test {
  protected:
    App app = make_test_app();
    UiDriver ui{[this] { main_page(app); }, {1280, 2600}};

    void SetUp() override {
        app.main_shows_logo = false;
        ui.run_frames(1);
    }
};

TEST_F(SavingSection, SaveSingleSpectrumNeedsANameAndATrace) {
    struct Case {
        const char* name;
        bool auto_naming, trace, enabled;
    };
    // The button needs a trace and a name, and automatic naming stands in for an empty name. So an
    // empty name passes with auto_naming, "run" passes without it, and neither helps when there is
    // no trace.
    const Case cases[] = {{"", true, false, false},
                          {"", true, true, true},
                          {"", false, true, false},
                          {"run", false, true, true},
                          {"run", false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.name << c.auto_naming << c.trace);
        app.save_options.file_name = c.name;
        app.save_options.auto_naming = c.auto_naming;
        // Slot 2 is used instead of the first, so a trace in a later slot is shown to be enough.
        // Wrapping the spectrum in std::optional gives both branches of the conditional a common
        // type with std::nullopt.
        app.traces.traces[2].data = c.trace ? std::optional(constant_spectrum(1)) : std::nullopt;
        ui.run_frames(1);
        EXPECT_EQ(ui.enabled("Save Single Spectrum"), c.enabled);
        // Unlike "▶ Single", which has no tooltip when greyed out, this button keeps one while
        // disabled.
        EXPECT_EQ(ui.hover_text("Save Single Spectrum"),
                  c.enabled ? "Keyboard shortcut: Ctrl+S" : "Missing file name");
    }
    const auto* button = ui.find("Save Single Spectrum");
    EXPECT_GE(button->max.x - button->min.x, 150.0f);
    EXPECT_GE(button->max.y - button->min.y, 30.0f);
}

TEST_F(SavingSection, CtrlSSavesOnlyWhereTheButtonIsUsable) {
    const testing::TempFolder folder("tarmel_saving");
    app.save_options.folder = folder.path();
    app.traces.traces[0].data = constant_spectrum(5);
    app.traces.traces[0].visible = true;
    // Stands in for the shortcut by raising the request for exactly one frame. Clearing it
    // afterwards keeps a request that was refused under a blocker from being served once the
    // blocker is lifted.
    auto ctrl_s = [&] {
        app.save_single_request = true;
        ui.run_frames(1);
        app.save_single_request = false;
    };
    // Without a device the scroll area is disabled; a modal window disables the whole panel.
    for (bool App::*blocker :
         {&App::exit_dialog_open, &App::freeze_warning_pending, &App::connected}) {
        // The dialog flags block when true and connected blocks when false, so inverting the
        // current value covers both kinds. Restoring it afterwards lets each blocker act alone.
        const bool before = app.*blocker;
        app.*blocker = !before;
        ctrl_s();
        EXPECT_EQ(ui.enabled("Save Single Spectrum"), false);
        EXPECT_FALSE(app.save_options.single_path.has_value());
        app.*blocker = before;
    }
    // Set to the opposite of the expected result, so the successful single save has to change it.
    app.last_save_multi = true;
    ctrl_s();
    ASSERT_TRUE(app.save_options.single_path.has_value());
    EXPECT_TRUE(std::filesystem::exists(*app.save_options.single_path));
    EXPECT_FALSE(app.last_save_multi) << "the status line shows the single result";
    EXPECT_FALSE(app.save_options.single_failed);
}

TEST_F(SavingSection, MoreSavingOptionsHidesItsControlsAndKeepsTheirValues) {
    EXPECT_EQ(ui.checked("More saving options"), false);
    for (const char* hidden : {"metadata", "delimiter", "Raw data", "Save Multi Spectra"}) {
        EXPECT_EQ(ui.find(hidden), nullptr) << hidden;
    }
    ASSERT_TRUE(ui.click("More saving options"));
    ui.run_frames(1);
    for (const char* shown :
         {"metadata", "delimiter", "decimal_point", "Raw data", "Include Wavelength data",
          "Multi Spectra Options:", "Save Multi Spectra"}) {
        EXPECT_NE(ui.find(shown), nullptr) << shown;
    }
    // The row starts switched on, so this click turns it off. The value lives in save_options and
    // not in the widget, which is why it survives the section being closed and reopened.
    ASSERT_TRUE(ui.click("Include Wavelength data"));
    ASSERT_TRUE(ui.click("More saving options"));
    ui.run_frames(1);
    EXPECT_EQ(ui.find("Include Wavelength data"), nullptr);
    EXPECT_FALSE(app.save_options.include_wavelength);
    ASSERT_TRUE(ui.click("More saving options"));
    ui.run_frames(1);
    EXPECT_EQ(ui.checked("Include Wavelength data"), false);
}

TEST_F(SavingSection, CapturingABackgroundOrReferenceSwitchesItsRowOnOnce) {
    struct Case {
        const char* row;
        std::optional<Spectrum> App::*spectrum;
        int bin;  // the spectrum's 🗑
    };
    const Case cases[] = {{"Include Background data", &App::background, 0},
                          {"Include Reference data", &App::reference, 1}};
    ASSERT_TRUE(ui.click("More saving options"));
    // Follows one row through its whole cycle: off without a spectrum, on when one appears, off by
    // the user's click, and on again for a new capture.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        ui.run_frames(1);
        EXPECT_EQ(ui.checked(c.row), false);
        app.*c.spectrum = constant_spectrum(10);
        ui.run_frames(1);
        EXPECT_EQ(ui.checked(c.row), true);
        ASSERT_TRUE(ui.click(c.row));
        // The spectrum is still present during these frames. The row must stay off, because only
        // the arrival of a spectrum switches it on, not its mere presence.
        ui.run_frames(2);
        EXPECT_EQ(ui.checked(c.row), false);
        // Deleted and captured anew, it is on again.
        ASSERT_TRUE(ui.click("🗑", c.bin));
        // Gives the panel a frame without the spectrum, so that the next one counts as a new
        // arrival and not as a replacement.
        ui.run_frames(1);
        app.*c.spectrum = constant_spectrum(11);
        ui.run_frames(1);
        EXPECT_EQ(ui.checked(c.row), true);
    }
}

// A capture of several spectra starts as a burst of ten, for an instrument of the class that
// has bursts, and its count stays within 1 to 200000.
TEST_F(SavingSection, MultiSpectraStartAsABurstOfTenWithinTheCountsRange) {
    ASSERT_TRUE(ui.click("More saving options"));
    ui.run_frames(1);
    EXPECT_EQ(ui.find("multi_count")->value, "10");
    EXPECT_EQ(ui.checked("Burst"), true);
    EXPECT_EQ(ui.enabled("Burst"), true);
    // Each pair is a value written to App and the value expected after one frame: 0 is raised to
    // 1, and 500000 is cut to 200000.
    const std::pair<std::uint64_t, std::uint64_t> ends[] = {{0, 1}, {500000, 200000}};
    for (const auto& [set, clamped] : ends) {
        app.multi_count = set;
        ui.run_frames(1);
        EXPECT_EQ(app.multi_count, clamped);
        EXPECT_EQ(ui.find("multi_count")->value, std::to_string(clamped));
    }
}

}  // namespace
}  // namespace tarmel
