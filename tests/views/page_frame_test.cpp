/*
 * Checks the frame around the pages: the tab bar, the icon bar, the settings panel and the status
 * area. The driver draws the standard pages from one App, and the tests set its flags, run frames
 * and compare what is enabled, what hovering says and which tab is chosen. Buttons and labels are
 * read from the driver's item records, while panel sizes and positions come from ImGui's own
 * windows. The locking tests also fix which reason wins when several apply.
 */
#include "views/page_frame.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cstring>
#include <string>

#include "ui/theme.h"
#include "view_fixture.h"
#include "views/app_update.h"

namespace tarmel {
namespace {

using testing::make_test_app;
using testing::UiDriver;

// Items are looked up by their label, so these texts, icons included, have to match the drawn ones
// exactly.
constexpr const char* kMainTab = "📌 Main Panel";
constexpr const char* kBandTab = "🕑 Band Monitoring";
constexpr const char* kLoadTab = "🗁 Load Data";
constexpr const char* kAboutTab = "❔ About";
// In the order of the shortcuts Ctrl+F1 to Ctrl+F4: the shortcut test pairs both lists by index.
constexpr const char* kTabs[] = {kMainTab, kBandTab, kLoadTab, kAboutTab};
constexpr const char* kStopText = "Stop Band Monitoring to switch between tabs";

class PageFrame : public ::testing::Test {
  protected:
    App app = make_test_app();
    UiDriver ui{[this] { draw_pages(app, standard_pages()); }};

    void SetUp() override { ui.run_frames(1); }

    // A panel window drawn in the last frame, or null.
    ImGuiWindow* panel(const std::string& id) {
        // FindWindowByName searches the current context, so the driver's own has to be made
        // current first.
        ImGui::SetCurrentContext(ui.context());
        ImGuiWindow* w = ImGui::FindWindowByName(id.c_str());
        // ImGui still finds a window that was drawn once and is hidden now, hence the test of
        // WasActive. ImGui sets that flag at the start of a frame from the frame before, so
        // callers run two frames after a change before they ask.
        return (w != nullptr && w->WasActive) ? w : nullptr;
    }
};

TEST_F(PageFrame, PagesCarryTheirOwnPanelIdsAndExactWidths) {
    struct Case {
        Tab tab;
        const char* icon_bar;
        const char* settings;
    };
    for (const Case c : {Case{Tab::First, "First_left_panel_1", "First_left_panel"},
                         Case{Tab::Second, "Second_left_panel_1", "Second_left_panel"},
                         Case{Tab::Third, "Third_left_panel_1", "Third_left_panel"}}) {
        SCOPED_TRACE(c.settings);
        app.tab = c.tab;
        ui.run_frames(2);
        ImGuiWindow* bar = panel(c.icon_bar);
        ImGuiWindow* settings = panel(c.settings);
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(settings, nullptr);
        // Widths are compared exactly. With the icon bar at x = 0, the settings panel starts at 52
        // and ends at 52 + 345 = 397.
        EXPECT_EQ(bar->Size.x, 52.0f);
        EXPECT_EQ(settings->Size.x, 345.0f);
        // The icon bar takes the left edge, the settings panel sits right beside it.
        EXPECT_EQ(settings->Pos.x, bar->Pos.x + 52.0f);
        EXPECT_GE(panel(kTopPanelId)->Size.y, 25.0f);
    }
}

TEST_F(PageFrame, HiddenSettingsPanelLeavesTheIconBarAndAboutHasNeither) {
    app.side_panel_shown = false;
    ui.run_frames(2);
    EXPECT_NE(panel("First_left_panel_1"), nullptr);
    EXPECT_EQ(panel("First_left_panel"), nullptr);

    app.tab = Tab::Fourth;
    // Switched on again, so that the missing panels below are due to the About tab and not to the
    // hidden setting.
    app.side_panel_shown = true;
    ui.run_frames(2);
    EXPECT_EQ(panel("Fourth_left_panel_1"), nullptr);
    EXPECT_EQ(panel("Fourth_left_panel"), nullptr);
    EXPECT_EQ(ui.find("☀"), nullptr);
}

TEST_F(PageFrame, ModalWindowsAndBandMonitoringLockTheTabBar) {
    struct Case {
        const char* name;
        // A pointer to member lets one loop raise a different flag of the App in each round.
        bool App::*flag;
    };
    for (const Case c : {Case{"connection warning", &App::show_connection_warning},
                         Case{"exit dialog", &App::exit_dialog_open},
                         Case{"freeze warning", &App::freeze_warning_pending}}) {
        SCOPED_TRACE(c.name);
        // Assigning over app clears the flag of the previous round and keeps the same object,
        // which the driver's lambda goes on drawing.
        app = make_test_app();
        app.*c.flag = true;
        ui.run_frames(1);
        for (const char* t : kTabs) {
            EXPECT_EQ(ui.enabled(t), false) << t;
        }
        // The icon bar is locked as well, the toggle and the theme switch with it.
        EXPECT_EQ(ui.enabled(" ⏴ "), false);
        EXPECT_EQ(ui.enabled("☀"), false);
        EXPECT_EQ(ui.hover_text(kMainTab), "");
    }
    // A fresh App has none of the three flags set, and a single frame must free the tabs again:
    // the lock leaves nothing behind in the view.
    app = make_test_app();
    ui.run_frames(1);
    for (const char* t : kTabs) {
        EXPECT_EQ(ui.enabled(t), true) << t;
    }
    EXPECT_EQ(ui.enabled(" ⏴ "), true);
}

TEST_F(PageFrame, EnabledTabsShowTheirShortcutsAndSwitchPages) {
    const char* keys[] = {"Ctrl+F1", "Ctrl+F2", "Ctrl+F3", "Ctrl+F4"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ui.hover_text(kTabs[i]), std::string("Keyboard shortcut: ") + keys[i]);
    }
    ASSERT_TRUE(ui.click(kLoadTab));
    EXPECT_EQ(app.tab, Tab::Third);
    // The click has already changed app.tab. The tab bar shows the new choice once it is drawn
    // again.
    ui.run_frames(1);
    EXPECT_EQ(ui.checked(kLoadTab), true);
    EXPECT_EQ(ui.checked(kMainTab), false);
    ASSERT_TRUE(ui.click(kAboutTab));
    EXPECT_EQ(app.tab, Tab::Fourth);
}

TEST_F(PageFrame, DeviceTabsNeedWavelengthsOnlyWhileADeviceIsOpen) {
    struct Case {
        bool connected, calibrated, enabled;
        const char* hover;
    };
    // Only a connected device without calibration locks the tabs. With no device at all the same
    // missing calibration does not matter, as the second row shows.
    for (const Case c : {Case{true, false, false, "Device missing x-axis"},
                         Case{false, false, true, "Keyboard shortcut: Ctrl+F2"},
                         Case{true, true, true, "Keyboard shortcut: Ctrl+F2"}}) {
        SCOPED_TRACE(::testing::Message() << c.connected << c.calibrated);
        app.connected = c.connected;
        app.has_calibration = c.calibrated;
        ui.run_frames(1);
        EXPECT_EQ(ui.enabled(kBandTab), c.enabled);
        EXPECT_EQ(ui.enabled(kLoadTab), c.enabled);
        EXPECT_EQ(ui.enabled(kMainTab), true);
        EXPECT_EQ(ui.hover_text(kBandTab), c.hover);
    }
    // The last row left the tabs enabled, so the locked state is set up once more for the hover
    // and the click.
    app.connected = true;
    app.has_calibration = false;
    ui.run_frames(1);
    EXPECT_EQ(ui.hover_text(kLoadTab), "Device missing x-axis");
    // The result of the click is not checked. What counts is that the page stays the first one.
    ui.click(kBandTab);
    EXPECT_EQ(app.tab, Tab::First);
}

TEST_F(PageFrame, RunningBandMonitoringLocksEveryTabButAPauseFreesTheToggle) {
    app.band_monitoring.running = true;
    app.connected = true;
    app.has_calibration = false;  // the running message wins over the missing-axis one
    ui.run_frames(1);
    for (const char* t : kTabs) {
        SCOPED_TRACE(t);
        EXPECT_EQ(ui.enabled(t), false);
        EXPECT_EQ(ui.hover_text(t), kStopText);
    }
    EXPECT_EQ(ui.enabled(" ⏴ "), false);
    // A click on the locked toggle must leave the settings panel as it is.
    ui.click(" ⏴ ");
    EXPECT_TRUE(app.side_panel_shown);

    // Paused is added to running, which stays true: the toggle heeds the pause, while the tabs go
    // on being locked by running alone.
    app.band_monitoring.paused = true;
    ui.run_frames(1);
    EXPECT_EQ(ui.enabled(" ⏴ "), true);
    EXPECT_EQ(ui.enabled(kMainTab), false);
}

TEST_F(PageFrame, SettingsPanelToggleFlipsThePanelAndNamesItsKey) {
    // The action and its key come back joined, without a separator between them.
    EXPECT_EQ(ui.hover_text(" ⏴ "), "HideCtrl+H");
    EXPECT_EQ(ui.checked(" ⏴ "), true);
    ASSERT_TRUE(ui.click(" ⏴ "));
    EXPECT_FALSE(app.side_panel_shown);
    ui.run_frames(1);
    // The arrow is part of the label and turns with the state, so the old label finds nothing
    // after the switch and the new one has to be used.
    EXPECT_EQ(ui.find(" ⏴ "), nullptr);
    EXPECT_EQ(ui.checked(" ⏵ "), false);
    EXPECT_EQ(ui.hover_text(" ⏵ "), "ShowCtrl+H");
    ASSERT_TRUE(ui.click(" ⏵ "));
    EXPECT_TRUE(app.side_panel_shown);

    // A running multi-spectra capture keeps the panel where it is.
    app.multi_running = true;
    ui.run_frames(1);
    EXPECT_EQ(ui.enabled(" ⏴ "), false);
    EXPECT_EQ(ui.hover_text(" ⏴ "), "");
}

TEST_F(PageFrame, ThemeSwitchTogglesVisualsAndRestoresTheStartExactly) {
    // The style belongs to a context, so the driver's must be current before it is read.
    ImGui::SetCurrentContext(ui.context());
    // A copy, not a reference: the theme switches below overwrite the live style.
    const ImGuiStyle start = ImGui::GetStyle();
    EXPECT_EQ(ui.hover_text("☀"), "Switch to light mode");
    ASSERT_TRUE(ui.click("☀"));
    EXPECT_FALSE(app.dark_mode);
    EXPECT_EQ(ui::visuals(), ui::visuals_for(ui::Theme::Light));
    ui.run_frames(1);
    EXPECT_EQ(ui.find("☀"), nullptr);
    EXPECT_EQ(ui.hover_text("🌙"), "Switch to dark mode");
    ASSERT_TRUE(ui.click("🌙"));
    EXPECT_TRUE(app.dark_mode);
    EXPECT_EQ(ui::visuals(), ui::visuals_for(ui::Theme::Dark));
    // Compares the colour table byte by byte, so even a rounding difference after dark to light
    // and back would fail.
    EXPECT_EQ(std::memcmp(start.Colors, ImGui::GetStyle().Colors, sizeof start.Colors), 0);
}

TEST_F(PageFrame, StatusAreaShowsWaitingAtTheRightEdgeOnly) {
    ui.run_frames(1);
    EXPECT_EQ(ui.find("Waiting for device"), nullptr);

    app.waiting_for_device = true;
    ui.run_frames(2);
    const auto* label = ui.find("Waiting for device");
    ASSERT_NE(label, nullptr);
    const ui::ItemRecord* spinner = nullptr;
    // The spinner is found by its kind. Should there be several, the last one counts.
    for (const auto& item : ui.items()) {
        if (item.kind == "spinner") {
            spinner = &item;
        }
    }
    ASSERT_NE(spinner, nullptr);
    // Right to left: the spinner at the right end, the label before it, a gap to the window edge.
    EXPECT_GT(spinner->min.x, label->max.x);
    // In a window 1280 wide, the spinner's right end has to lie between 1240 and 1270.
    EXPECT_LT(spinner->max.x, 1280.0f - 10.0f);
    EXPECT_GT(spinner->max.x, 1280.0f - 40.0f);
    // The label starts within the top 25 points, which places it on the tab bar's row.
    EXPECT_LT(label->min.y, 25.0f);
    // Left of it, on the same bar, the tabs.
    EXPECT_LT(ui.find(kAboutTab)->max.x, label->min.x);
}

}  // namespace
}  // namespace tarmel
