/*
 * Checks the central panel of the pages: when it is disabled, whether it shows the logo or the
 * plot, where these sit and what is logged on the way. The rule for disabling is tested by plain
 * calls without a frame, the rest by drawing pages and comparing item records with the rectangle
 * of ImGui's window "central_panel". Logo or plot is decided by a flag in the App for each page,
 * which the tests flip between frames. The test at the smallest window builds its own driver,
 * since it needs another size and the top bar as well.
 */
#include "views/panels.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "captured_log.h"
#include "view_fixture.h"
#include "views/app_update.h"
#include "views/page_frame.h"
#include "views/pages.h"

namespace tarmel {
namespace {

using testing::make_test_app;
using testing::UiDriver;

// The logo's item record carries its URI as the label, so this is what lookups use.
const std::string kLogo(kLogoUri);

// The page of App.tab as the frame update draws it, without the top bar.
Pages page_only() {
    Pages pages = standard_pages();
    // Null leaves the top bar out of the frame, while the rest of the standard pages stays as it
    // is.
    pages.top_panel = nullptr;
    return pages;
}

// There is no SetUp that draws a frame, so a test has to run one before it looks anything up.
class CentralPanels : public ::testing::Test {
  protected:
    App app = make_test_app();
    UiDriver ui{[this] { draw_pages(app, page_only()); }};
};

TEST(CentralPanelRule, LoadDataStaysUsableWithoutADeviceOnceAFileIsShown) {
    struct Case {
        Tab tab;
        bool connected, logo, modal, disabled;
    };
    // An open modal window disables the panel in any case. Otherwise a connected device enables
    // it, and without one only Tab::Third with its logo gone stays usable: {Third, false, false,
    // false} expects false, where the same values on Tab::First expect true.
    const Case cases[] = {
        {Tab::First, false, true, false, true},   {Tab::First, false, false, false, true},
        {Tab::First, true, false, false, false},  {Tab::First, true, false, true, true},
        {Tab::Second, false, false, false, true}, {Tab::Second, true, true, true, true},
        {Tab::Second, true, true, false, false},  {Tab::Third, false, true, false, true},
        {Tab::Third, false, false, false, false}, {Tab::Third, true, true, false, false},
        {Tab::Third, false, false, true, true},
    };
    for (const Case& c : cases) {
        // Runs the row once for each of the two modal flags, as either alone has to give the same
        // answer.
        for (bool App::*modal : {&App::exit_dialog_open, &App::freeze_warning_pending}) {
            App app = make_test_app();
            app.tab = c.tab;
            app.connected = c.connected;
            app.*modal = c.modal;
            // All three flags get the same value, so page_logo_flag yields c.logo whichever tab
            // the row names.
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
        // The logo is drawn, but greyed out, because no device is connected.
        EXPECT_FALSE(logo->enabled);
        EXPECT_EQ(ui.find("plot"), nullptr);
        EXPECT_EQ(ui.find("？"), nullptr);
        // Centred across the central panel, inside it.
        ImGui::SetCurrentContext(ui.context());
        const ImGuiWindow* central = ImGui::FindWindowByName("central_panel");
        // Measured from the window's own position, so the check holds wherever the side panels put
        // the central panel.
        const float centre = central->Pos.x + central->Size.x / 2;
        EXPECT_NEAR((logo->min.x + logo->max.x) / 2, centre, 2.0f);
        EXPECT_LE(logo->max.x, central->Pos.x + central->Size.x);
    }
}

TEST_F(CentralPanels, ModalWindowsGreyOutLogoAndPlotAlike) {
    app.exit_dialog_open = true;
    ui.run_frames(1);
    EXPECT_EQ(ui.find(kLogo)->enabled, false);
    // The dialog stays open while the logo gives way to the plot, so the plot is seen disabled by
    // the same flag.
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
    // The shares are taken of the content region. For one of 1000 by 500 the plot must be 960 to
    // 1000 wide and 440 to 460 high, and begin 5 to 25 below the top.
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
    // The help cell lies in the lowest 7 percent, give or take one point. With a content region
    // 500 high that ends at y = 600, it must start at 564 or lower down and end by 601.
    EXPECT_GE(help->min.y, content.Max.y - content.GetHeight() * 0.07f - 1.0f);
    EXPECT_LE(help->max.y, content.Max.y + 1.0f);
    EXPECT_EQ(ui.hover_text("？"), std::string(kPlotNavigationHelp));
    // Read right after the hover, while the pointer is still on the help cell.
    EXPECT_EQ(testing::last_cursor(ui), ui::Cursor::Help);
    // size() counts bytes, not characters, so a character outside ASCII would add more than one to
    // the 142.
    EXPECT_EQ(std::string(kPlotNavigationHelp).size(), 142u);
    // The cell takes the click but only informs: neither the page nor its logo flag may change.
    ASSERT_TRUE(ui.click("？"));
    EXPECT_FALSE(app.band_shows_logo);
    EXPECT_EQ(app.tab, Tab::Second);

    for (const Tab tab : {Tab::First, Tab::Third}) {
        app.tab = tab;
        // With the logos off these pages show their plots, so the missing help cell is due to the
        // page and not to a logo in its place.
        app.main_shows_logo = app.loaddata_shows_logo = false;
        ui.run_frames(1);
        EXPECT_EQ(ui.find("？"), nullptr);
    }
}

// At the smallest window the program allows, the Main Panel's plot and the unit row below it
// fit in the central panel: no scroll bar, the mouse wheel over the plot moves nothing, and the
// row is centred under the plot. With and without the settings panel beside it.
TEST(CentralPanelAtTheSmallestWindow, PlotAndUnitRowFitWithoutScrolling) {
    for (const bool side_panel : {true, false}) {
        SCOPED_TRACE(side_panel ? "with the settings panel" : "without the settings panel");
        App app = make_test_app();
        app.main_shows_logo = false;
        app.side_panel_shown = side_panel;
        // Captures app by reference, so app must be declared first and outlive the driver. The two
        // calls draw the top bar and the main page directly, without going through draw_pages.
        UiDriver ui(
            [&] {
                top_panel(app);
                main_page(app);
            },
            {1200, 700});
        ui.run_frames(3);
        ImGui::SetCurrentContext(ui.context());
        const ImGuiWindow* central = ImGui::FindWindowByName("central_panel");
        ASSERT_NE(central, nullptr);
        const ui::ItemRecord* plot = ui.find("plot");
        const ui::ItemRecord* face = ui.find("x-axis-unit");
        ASSERT_NE(plot, nullptr);
        ASSERT_NE(face, nullptr);
        const ui::ItemRecord* reset = nullptr;  // the row's, below the plot
        for (const auto& item : ui.items()) {
            // The label alone could match another item, so the position below the plot's lower
            // edge picks the one in the unit row.
            if (item.label == "Reset" && item.min.y > plot->max.y) {
                reset = &item;
            }
        }
        ASSERT_NE(reset, nullptr);

        const ImVec2 panel_max(central->Pos.x + central->Size.x, central->Pos.y + central->Size.y);
        EXPECT_GT(face->min.y, plot->max.y);
        // The taller of the two items decides whether the row still fits above the panel's lower
        // edge.
        EXPECT_LE(std::max(face->max.y, reset->max.y), panel_max.y);
        EXPECT_GE(face->min.x, central->Pos.x);
        EXPECT_LE(reset->max.x, panel_max.x);
        // The row runs from the left edge of the unit selector to the right edge of "Reset", and
        // its middle may be off the plot's by one point at most.
        EXPECT_NEAR((face->min.x + reset->max.x) / 2, (plot->min.x + plot->max.x) / 2, 1.0f);

        // Copied by value, because scrolling draws new frames and the item is looked up afresh
        // afterwards.
        const ImVec2 face_at = face->min;
        ui.move_mouse(plot->center());
        ui.scroll(-5.0f);
        ui.scroll(-5.0f);
        // A missing scroll bar alone would not prove that nothing moved, so the scroll offset and
        // the place of the unit row are checked too.
        EXPECT_FALSE(central->ScrollbarY);
        EXPECT_EQ(central->Scroll.y, 0.0f);
        ASSERT_NE(ui.find("x-axis-unit"), nullptr);
        EXPECT_EQ(ui.find("x-axis-unit")->min.y, face_at.y);
    }
}

TEST_F(CentralPanels, TraceRecordsTellWhichFlagWasRead) {
    // Drawn before the log is captured, so records of the very first frame are not counted.
    ui.run_frames(1);
    testing::CapturedLog log;
    ui.run_frames(1);
    auto count = [&](const std::string& message) {
        return log.count(spdlog::level::trace, "Tarmel::panels", message);
    };
    EXPECT_EQ(count("Attempting to unwrap Option 'flag': Some(true)"), 1u);
    EXPECT_EQ(count("Successfully to unwrapped Option 'flag': Some(true)"), 1u);

    log.clear();
    app.main_shows_logo = false;
    // Two frames with the flag false give two "Attempting" records. The total of two also rules
    // out the "Successfully" record, which is written only when the flag is true.
    ui.run_frames(2);
    EXPECT_EQ(count("Attempting to unwrap Option 'flag': Some(false)"), 2u);
    EXPECT_EQ(log.records().size(), 2u);
}

}  // namespace
}  // namespace tarmel
