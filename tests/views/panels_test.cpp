#include "views/panels.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <string>

#include "captured_log.h"
#include "view_fixture.h"
#include "views/page_frame.h"

namespace tarmel {
namespace {

using testing::make_test_app;
using testing::UiDriver;

const std::string kLogo(kLogoUri);

// The page of App.tab below an empty top bar, as the frame update draws it.
void draw_page(App& app) {
    switch (app.tab) {
        case Tab::First:
            main_page(app);
            break;
        case Tab::Second:
            band_monitoring_page(app);
            break;
        default: {
            icon_bar(app);
            loaddata_side_panel(app);
            ui::Panel central = ui::Panel::central();
            load_data_central_panel(app);
            break;
        }
    }
}

class CentralPanels : public ::testing::Test {
  protected:
    App app = make_test_app();
    UiDriver ui{[this] { draw_page(app); }};
};

TEST(CentralPanelRule, LoadDataStaysUsableWithoutADeviceOnceAFileIsShown) {
    struct Case {
        Tab tab;
        bool connected, logo, modal, disabled;
    };
    const Case cases[] = {
        {Tab::First, false, true, false, true},   {Tab::First, false, false, false, true},
        {Tab::First, true, false, false, false},  {Tab::First, true, false, true, true},
        {Tab::Second, false, false, false, true}, {Tab::Second, true, true, true, true},
        {Tab::Second, true, true, false, false},  {Tab::Third, false, true, false, true},
        {Tab::Third, false, false, false, false}, {Tab::Third, true, true, false, false},
        {Tab::Third, false, false, true, true},
    };
    for (const Case& c : cases) {
        for (bool App::*modal : {&App::exit_dialog_open, &App::freeze_warning_pending}) {
            App app = make_test_app();
            app.tab = c.tab;
            app.connected = c.connected;
            app.*modal = c.modal;
            app.main_shows_logo = app.band_shows_logo = app.loaddata_shows_logo = c.logo;
            EXPECT_EQ(central_panel_disabled(app, page_logo_flag(app)), c.disabled)
                << static_cast<int>(c.tab) << c.connected << c.logo << c.modal;
        }
    }
}

TEST_F(CentralPanels, AtStartWithoutADeviceEveryPageShowsItsLogo) {
    app.connected = false;
    for (const Tab tab : {Tab::First, Tab::Second, Tab::Third}) {
        app.tab = tab;
        ui.run_frames(2);
        const ui::ItemRecord* logo = ui.find(kLogo);
        ASSERT_NE(logo, nullptr) << static_cast<int>(tab);
        EXPECT_FALSE(logo->enabled);
        EXPECT_EQ(ui.find("plot"), nullptr);
        EXPECT_EQ(ui.find("？"), nullptr);
        // Centred across the central panel, inside it.
        ImGui::SetCurrentContext(ui.context());
        const ImGuiWindow* central = ImGui::FindWindowByName("central_panel");
        const float centre = central->Pos.x + central->Size.x / 2;
        EXPECT_NEAR((logo->min.x + logo->max.x) / 2, centre, 2.0f);
        EXPECT_LE(logo->max.x, central->Pos.x + central->Size.x);
    }
}

TEST_F(CentralPanels, ModalWindowsGreyOutLogoAndPlotAlike) {
    app.exit_dialog_open = true;
    ui.run_frames(1);
    EXPECT_EQ(ui.find(kLogo)->enabled, false);
    app.main_shows_logo = false;
    ui.run_frames(1);
    EXPECT_EQ(ui.find("plot")->enabled, false);
    app.exit_dialog_open = false;
    ui.run_frames(1);
    EXPECT_EQ(ui.find("plot")->enabled, true);
    EXPECT_EQ(ui.find(kLogo), nullptr);
}

TEST_F(CentralPanels, PlotCellTakesNinetyPercentBelowAThinMargin) {
    app.main_shows_logo = false;
    ui.run_frames(2);
    ImGui::SetCurrentContext(ui.context());
    const ImGuiWindow* central = ImGui::FindWindowByName("central_panel");
    const ui::ItemRecord* plot = ui.find("plot");
    ASSERT_NE(plot, nullptr);
    const float width = central->ContentRegionRect.GetWidth();
    const float height = central->ContentRegionRect.GetHeight();
    EXPECT_NEAR(plot->max.x - plot->min.x, width * 0.98f, width * 0.02f);
    EXPECT_NEAR(plot->max.y - plot->min.y, height * 0.9f, height * 0.02f);
    EXPECT_NEAR(plot->min.y - central->ContentRegionRect.Min.y, height * 0.03f, height * 0.02f);
}

TEST_F(CentralPanels, HelpCellOnlyOnTheBandMonitoringPage) {
    app.tab = Tab::Second;
    app.band_shows_logo = false;
    ui.run_frames(2);
    const ui::ItemRecord* help = ui.find("？");
    ASSERT_NE(help, nullptr);
    ImGui::SetCurrentContext(ui.context());
    const ImGuiWindow* central = ImGui::FindWindowByName("central_panel");
    const ImRect content = central->ContentRegionRect;
    EXPECT_GE(help->min.y, content.Max.y - content.GetHeight() * 0.07f - 1.0f);
    EXPECT_LE(help->max.y, content.Max.y + 1.0f);
    EXPECT_EQ(ui.hover_text("？"), std::string(kPlotNavigationHelp));
    EXPECT_EQ(testing::last_cursor(ui), ui::Cursor::Help);
    EXPECT_EQ(std::string(kPlotNavigationHelp).size(), 142u);
    ASSERT_TRUE(ui.click("？"));
    EXPECT_FALSE(app.band_shows_logo);
    EXPECT_EQ(app.tab, Tab::Second);

    for (const Tab tab : {Tab::First, Tab::Third}) {
        app.tab = tab;
        app.main_shows_logo = app.loaddata_shows_logo = false;
        ui.run_frames(1);
        EXPECT_EQ(ui.find("？"), nullptr);
    }
}

TEST_F(CentralPanels, TraceRecordsTellWhichFlagWasRead) {
    ui.run_frames(1);
    testing::CapturedLog log;
    ui.run_frames(1);
    auto count = [&](const std::string& message) {
        int n = 0;
        for (const auto& r : log.records()) {
            n += r.level == spdlog::level::trace && r.target == "Tarmel::panels" &&
                 r.message == message;
        }
        return n;
    };
    EXPECT_EQ(count("Attempting to unwrap Option 'flag': Some(true)"), 1);
    EXPECT_EQ(count("Successfully to unwrapped Option 'flag': Some(true)"), 1);

    log.clear();
    app.main_shows_logo = false;
    ui.run_frames(2);
    EXPECT_EQ(count("Attempting to unwrap Option 'flag': Some(false)"), 2);
    EXPECT_EQ(log.records().size(), 2u);
}

}  // namespace
}  // namespace tarmel
