/*
 * Draws about_page frame by frame through a UiDriver and checks the items it recorded, the stored
 * configuration and the calls that reached the desktop service. Tests write state into app() or
 * services_, run frames so that the page draws from that state, and then look items up by label. A
 * click changes the same App and the same services, so its effect can be followed into the stored
 * file or into the lists of opened addresses. Labels serve as lookup keys, so the texts here must
 * match the page's byte for byte.
 */
#include "views/about_tab.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "captured_log.h"
#include "ui/fonts.h"
#include "ui/images.h"
#include "ui_driver.h"
#include "update_fixture.h"
#include "views/pages.h"

namespace tarmel {
namespace {

using namespace std::chrono_literals;
using testing::CapturedLog;
using testing::release_entry;
using testing::UiDriver;
using testing::UpdateViewTest;

// Besides being checked itself, this label is the anchor from which status_line() finds the line
// below it. If the page shows another version, status_line() returns nullopt and the status tests
// fail with it.
const std::string kVersion = "App Version: 1.0.2";
const std::string kWeekly = "Automatically check for weekly updates";
// Expected when the status is NotDue but no day count can be worked out from the configuration.
const std::string kNextWeek = "Software will automatically check for updates next week";

// Builds the website link's label: the globe, a space and the address without one trailing slash.
// The contact test takes the globe off and puts a slash back to get the address it expects to be
// opened.
std::string website_label() {
    std::string site(VENDOR_WEBSITE);
    // ends_with() is false for an empty string, so pop_back() is reached only with a character to
    // remove.
    if (site.ends_with('/')) {
        site.pop_back();
    }
    return "🌐 " + site;
}

// The label shows the bare address; the "mailto:" prefix appears only in what a click hands to the
// desktop service.
std::string mail_label() {
    return "📧 " + std::string(VENDOR_SUPPORT_MAIL);
}

class AboutPage : public UpdateViewTest {
  protected:
    // The base fixture is set up first because app() is used right after it. The frame function
    // calls app() anew in each frame, so a change a test makes to the App shows in the next frame
    // it runs.
    void SetUp() override {
        UpdateViewTest::SetUp();
        app().tab = Tab::Fourth;
        ui_.emplace([this] { about_page(app()); });
    }
    // The driver goes first: its frame function holds `this` and draws from the App, so it must
    // not outlast what the base fixture tears down.
    void TearDown() override {
        ui_.reset();
        UpdateViewTest::TearDown();
    }

    // Dereferences without a check, so it may be called only between SetUp() and TearDown().
    UiDriver& ui() { return *ui_; }

    // The label drawn right after the version: the status line (nullopt when something else
    // follows).
    std::optional<std::string> status_line() {
        // Runs a frame before reading, so the result reflects whatever the test has just set,
        // without a run_frames() of its own.
        ui().run_frames(1);
        const auto items = ui().items();
        // With i + 1 on the left, an empty list ends the loop at once, where size() - 1 would wrap
        // round to a huge number. It also guarantees that items[i + 1] exists, even if the version
        // is the last item.
        for (std::size_t i = 0; i + 1 < items.size(); ++i) {
            if (items[i].label == kVersion) {
                // A blank status is still drawn as a label with an empty text, so it comes back as
                // "" and not as nullopt. The tests that expect "" rely on this difference.
                return items[i + 1].kind == "label" ? std::optional(items[i + 1].label)
                                                    : std::nullopt;
            }
        }
        return std::nullopt;
    }

    // The App keeps the outcome as a plain 32-bit number, hence the cast. The table of outcomes
    // below writes its numbers to the field directly.
    void set_status(UpdateCheckStatus status) {
        app().update_status = static_cast<std::int32_t>(status);
    }

    // Optional because the driver is built in SetUp(), after the base fixture, and destroyed in
    // TearDown(), before it.
    std::optional<UiDriver> ui_;
};

// Runs the status numbers through one page: -2 has a text of its own, -3, -4 and -9 share the
// general failure text, and 1, -1 and 3 leave the line blank.
TEST_F(AboutPage, StatusLineForEveryOutcomeOfTheCheck) {
    // Stamped with the clock's present time, so that the case with status 2 shows a full week.
    app().config = Config{now_text(), false};
    struct Case {
        std::int32_t status;
        const char* line;
    };
    const Case cases[] = {
        {0, "Up to date"},
        {2, "Next update check in 7 days"},
        {1, ""},
        {-1, ""},
        {-2, "Failed to check for updates due to connection error"},
        {-3, "Failed to check for updates"},
        {-4, "Failed to check for updates"},
        {-9, "Failed to check for updates"},
        {3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        app().update_status = c.status;
        EXPECT_EQ(status_line(), c.line);
        // The download button goes with an offered release, and no case here offers one.
        EXPECT_EQ(ui().find("Go to downlaod page"), nullptr);
    }
}

// The count is 7 less the whole days since the stamp. After 6 days 12 hours it is 7 - 6 = 1, in
// the singular; after 7 days 0; after 8 days -1, so it runs on below zero instead of stopping
// there.
TEST_F(AboutPage, DayCountFallsWhileTheProgramRuns) {
    set_status(UpdateCheckStatus::NotDue);
    // The stamp is written once. From here on just the clock moves, and the frame inside
    // status_line() picks up the new time.
    app().config = Config{now_text(), false};
    EXPECT_EQ(status_line(), "Next update check in 7 days");
    services_.clock->advance(24h * 6 + 12h);
    EXPECT_EQ(status_line(), "Next update check in 1 day");
    services_.clock->advance(12h);
    EXPECT_EQ(status_line(), "Next update check in 0 days");
    services_.clock->advance(24h);
    EXPECT_EQ(status_line(), "Next update check in -1 days");
}

TEST_F(AboutPage, StampInTheFutureCountsMoreThanAWeek) {
    set_status(UpdateCheckStatus::NotDue);
    struct Case {
        std::chrono::hours ahead;
        const char* line;
    };
    for (const Case& c :
         {Case{12h, "Next update check in 7 days"}, Case{36h, "Next update check in 8 days"}}) {
        // To get a stamp in the future, the clock is moved ahead, its time is written as the
        // stamp, and the clock is put back. Putting it back also lets the second case start from
        // the same moment as the first.
        const auto start = services_.clock->local_now().utc;
        services_.clock->advance(c.ahead);
        app().config = Config{now_text(), false};
        services_.clock->set_wall(start);
        EXPECT_EQ(status_line(), c.line);
    }
}

// The status is NotDue both times, so it is the missing day count, and not another outcome, that
// brings up the fallback text.
TEST_F(AboutPage, DayCountThatCannotBeComputedFallsBackToNextWeek) {
    set_status(UpdateCheckStatus::NotDue);
    EXPECT_EQ(status_line(), kNextWeek) << "no configuration";
    app().config = Config{"yesterday", false};
    EXPECT_EQ(status_line(), kNextWeek) << "a date that does not parse";
}

// The checkbox is the inverse of ignore_updates: true in the configuration shows as unchecked.
// Clicking it twice flips the setting to false and back, and the date must come through both
// writes with its text and its +01:00 offset as they were.
TEST_F(AboutPage, WeeklyCheckboxWritesTheFileWithItsDateUnchanged) {
    set_status(UpdateCheckStatus::Ignored);
    app().config = Config{"2026-02-01T08:00:00+01:00", true};
    ui().run_frames(2);
    EXPECT_EQ(ui().checked(kWeekly), false);
    // Drawing the page writes nothing; the file first appears with the click below.
    EXPECT_EQ(stored_config(), std::nullopt);

    ASSERT_TRUE(ui().click(kWeekly));
    EXPECT_EQ(stored_config(), stored(Config{"2026-02-01T08:00:00+01:00", false}));
    EXPECT_EQ(ui().checked(kWeekly), true);
    // The new setting governs the next start; this run's result stays.
    EXPECT_EQ(app().update_status, static_cast<std::int32_t>(UpdateCheckStatus::Ignored));
    // Ignored shows a blank line, and it stays blank although updates are now switched on.
    EXPECT_EQ(status_line(), "");

    ASSERT_TRUE(ui().click(kWeekly));
    EXPECT_EQ(stored_config(), stored(Config{"2026-02-01T08:00:00+01:00", true}));
    EXPECT_TRUE(app().config->ignore_updates);
}

// The App has no configuration here, so there is no setting for the checkbox to show or change;
// the version, the contact lines and the rules must not depend on it.
TEST_F(AboutPage, WithoutAConfigurationThereIsNoCheckboxButEverythingElse) {
    set_status(UpdateCheckStatus::ConfigError);
    ui().run_frames(2);
    EXPECT_EQ(ui().find(kWeekly), nullptr);
    EXPECT_NE(ui().find(kVersion), nullptr);
    EXPECT_NE(ui().find(website_label()), nullptr);
    EXPECT_NE(ui().find("📞 " + std::string(VENDOR_PHONE)), nullptr);
    EXPECT_NE(ui().find(mail_label()), nullptr);
    // The second argument selects among items with the same label, counting from 0. The rules are
    // labels of 75 spaces, so finding number 1 proves that there are two.
    EXPECT_NE(ui().find(std::string(75, ' '), 1), nullptr) << "both rules";
}

TEST_F(AboutPage, ExitConfirmationDisablesTheCentralPanelButNotTheFooter) {
    set_status(UpdateCheckStatus::Ignored);
    app().config = Config{std::string(DEFAULT_LAST_CHECK), true};
    app().exit_dialog_open = true;
    ui().run_frames(2);
    for (const std::string& label : {kVersion, kWeekly, website_label(), mail_label(),
                                     ui::utf8(ui::kIconNetwork), ui::utf8(ui::kIconVideo)}) {
        EXPECT_EQ(ui().enabled(label), false) << label;
    }
    // click() returns true for these disabled items too, so its result says nothing about an
    // effect. What proves that nothing happened is the unchanged setting, the absent file and the
    // two empty lists.
    EXPECT_TRUE(ui().click(kWeekly));
    EXPECT_TRUE(ui().click(website_label()));
    EXPECT_TRUE(ui().click(mail_label()));
    EXPECT_TRUE(app().config->ignore_updates);
    EXPECT_EQ(stored_config(), std::nullopt);
    EXPECT_TRUE(services_.desktop->urls.empty());
    EXPECT_TRUE(services_.desktop->mails.empty());
    EXPECT_EQ(ui().enabled(std::string(kFooterImage)), true);

    app().exit_dialog_open = false;
    // The enabled state is recorded when the page is drawn, so closing the dialog shows only after
    // another frame.
    ui().run_frames(1);
    EXPECT_EQ(ui().enabled(kWeekly), true);
}

// With a release on offer, the label after the version names the new version, and a button opens
// the release's download address.
TEST_F(AboutPage, OfferedReleaseReplacesTheStatusLineWithTheDownloadButton) {
    CapturedLog log;
    offer(release_entry());
    ui().run_frames(2);
    EXPECT_NE(ui().find(kVersion), nullptr);
    EXPECT_EQ(status_line(), "New Update Available: 1.0.3");
    const ui::ItemRecord* button = ui().find("Go to downlaod page");
    ASSERT_NE(button, nullptr);
    // The button has a minimum size of 150 by 22, measured on the recorded rectangle.
    EXPECT_GE(button->max.x - button->min.x, 150.0f);
    EXPECT_GE(button->max.y - button->min.y, 22.0f);
    EXPECT_EQ(ui().find("Up to date"), nullptr);

    ASSERT_TRUE(ui().click("Go to downlaod page"));
    EXPECT_EQ(services_.desktop->urls,
              std::vector<std::string>{"https://downloads.example.com/tarmel"});
    EXPECT_EQ(stored_config(), std::nullopt) << "the About page does not stamp";

    // An address from the list that is no web page is refused.
    app().available_update->manual_download = "file:///etc/passwd";
    ASSERT_TRUE(ui().click("Go to downlaod page"));
    // The click itself succeeds, so the count is what matters: it stays at 1, the address opened
    // before.
    EXPECT_EQ(services_.desktop->urls.size(), 1u);
    EXPECT_TRUE(log.contains(spdlog::level::warn, "Tarmel::updates",
                             "Ignored the address \"file:///etc/passwd\" from the release list: "
                             "only http and https addresses are opened."));
}

// The version comes from the network: whatever it holds, it is shown on the one line of its
// label, with control characters and bad bytes replaced and printable text as it is.
TEST_F(AboutPage, OfferedVersionStaysOnOneLine) {
    offer(release_entry());
    ui().run_frames(2);
    const ui::ItemRecord* plain = ui().find("New Update Available: 1.0.3");
    ASSERT_NE(plain, nullptr);
    // The height of a label known to take one line. The cases below must match it exactly, as a
    // second line would make the label taller.
    const float one_line = plain->max.y - plain->min.y;
    struct Case {
        std::string version;
        std::string shown;
    };
    // Characters are replaced one for one, so "\r\n" gives two marks, and of an escape sequence
    // only the escape character goes while "[2J" stays. U+2028 and U+0085 are line breaks outside
    // ASCII and are replaced as well; quotes and Greek letters are kept.
    const Case cases[] = {
        {"1.0.3\nNew Update Available: 9.9.9", "1.0.3\uFFFDNew Update Available: 9.9.9"},
        {"1.0.3\r\n2", "1.0.3\uFFFD\uFFFD2"},
        {"1.0.3\x1b[2J", "1.0.3\uFFFD[2J"},
        {"1.0.3\u2028next", "1.0.3\uFFFDnext"},
        {"1.0.3\u0085next", "1.0.3\uFFFDnext"},
        {"1.0.3 \"β\"", "1.0.3 \"β\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        app().available_update->latest_version = c.version;
        // status_line() runs the frame that draws the new version, so it has to come before the
        // find() below.
        EXPECT_EQ(status_line(), "New Update Available: " + c.shown);
        const ui::ItemRecord* label = ui().find("New Update Available: " + c.shown);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->max.y - label->min.y, one_line);
    }
}

// Five clicks lead to three addresses and one mail: the phone number is a plain label, so clicking
// it adds nothing to either list. The addresses are compared in the order of the clicks.
TEST_F(AboutPage, ContactLinksOpenTheVendorsAddresses) {
    ui().run_frames(2);
    EXPECT_EQ(ui().find(website_label())->kind, "link");
    EXPECT_EQ(ui().find("📞 " + std::string(VENDOR_PHONE))->kind, "label");
    ASSERT_TRUE(ui().click(website_label()));
    ASSERT_TRUE(ui().click("📞 " + std::string(VENDOR_PHONE)));
    ASSERT_TRUE(ui().click(ui::utf8(ui::kIconNetwork)));
    ASSERT_TRUE(ui().click(ui::utf8(ui::kIconVideo)));
    ASSERT_TRUE(ui().click(mail_label()));
    // substr() counts bytes, not characters, so the length is taken from the prefix itself: in
    // UTF-8 the globe has 4 bytes and the space 1, so 5 are cut.
    const std::vector<std::string> urls = {website_label().substr(std::string("🌐 ").size()) + "/",
                                           std::string(VENDOR_NETWORK_PAGE),
                                           std::string(VENDOR_VIDEO_CHANNEL)};
    EXPECT_EQ(services_.desktop->urls, urls);
    EXPECT_EQ(services_.desktop->mails,
              std::vector<std::string>{"mailto:" + std::string(VENDOR_SUPPORT_MAIL)});
}

// The desktop service is told to fail with a given text. The page must pass that text on in its
// error message and still draw itself in the next frame.
TEST_F(AboutPage, MailAppThatCannotStartIsLoggedAndThePageCarriesOn) {
    CapturedLog log;
    services_.desktop->mail_failure = "Could not start xdg-open: No such file or directory";
    ui().run_frames(2);
    ASSERT_TRUE(ui().click(mail_label()));
    EXPECT_TRUE(log.contains(spdlog::level::err, "Tarmel::about_tab",
                             "Failed to open mail app: Could not start xdg-open: No such file or "
                             "directory"));
    ui().run_frames(1);
    EXPECT_NE(ui().find(mail_label()), nullptr);
}

// The contents end with a space of 10 under the second rule; the icon links come after it.
TEST_F(AboutPage, IconLinksComeAfterTheContentsFinalSpace) {
    // The second rule, number 1 counting from 0, is the reference point. The distance is measured
    // from its bottom edge to the top of the first icon.
    ui().run_frames(3);
    const ui::ItemRecord* last_rule = ui().find(std::string(75, ' '), 1);
    const ui::ItemRecord* network = ui().find(ui::utf8(ui::kIconNetwork));
    ASSERT_NE(last_rule, nullptr);
    ASSERT_NE(network, nullptr);
    const float spacing = ImGui::GetStyle().ItemSpacing.y;
    // The item spacing before the space, the space, the spacing after the contents' block.
    EXPECT_GE(network->min.y - last_rule->max.y, spacing + 10.0f + spacing);
}

TEST_F(AboutPage, FooterPanelCoversTheLowerThirdWithThePictureFitted) {
    ui().run_frames(3);
    // GetStyle() and FindWindowByName() work on ImGui's current context, so the driver's has to be
    // made current before they are used.
    ImGui::SetCurrentContext(ui().context());
    const ui::ItemRecord* footer = ui().find(std::string(kFooterImage));
    ASSERT_NE(footer, nullptr);
    // The expected size comes from ui::fit_size itself. What is tested is thus the box given to
    // the picture, the full width of 1280 by a third of the height of 800, and not the scaling
    // rule.
    const ImVec2 fitted = ui::fit_size({764, 159}, {1280, 800.0f / 3});
    EXPECT_NEAR(footer->max.x - footer->min.x, fitted.x, 1.0f);
    EXPECT_NEAR(footer->max.y - footer->min.y, fitted.y, 1.0f);
    EXPECT_NEAR((footer->min.x + footer->max.x) / 2, 640.0f, 1.0f);
    // Laid out from the bottom up: it rests on the panel's bottom margin.
    EXPECT_NEAR(footer->max.y, 800.0f - ImGui::GetStyle().WindowPadding.y, 1.0f);

    // The bottom panel lies over the central one, whose area reaches the window's bottom.
    ImGuiWindow* central = ImGui::FindWindowByName("central_panel");
    ImGuiWindow* bottom = ImGui::FindWindowByName("about_bottom_panel");
    ASSERT_NE(central, nullptr);
    ASSERT_NE(bottom, nullptr);
    EXPECT_NEAR(central->Pos.y + central->Size.y, 800.0f, 1.0f);
    // The top edge lies at 800 - 266.7 = 533.3.
    EXPECT_NEAR(bottom->Pos.y, 800.0f - 800.0f / 3, 1.0f);
    // ImGui keeps its windows in order from back to front, so the larger index is the one drawn on
    // top.
    EXPECT_GT(ImGui::FindWindowDisplayIndex(bottom), ImGui::FindWindowDisplayIndex(central));

    // The icon links start in the right part of the panel, one below the other.
    const ui::ItemRecord* network = ui().find(ui::utf8(ui::kIconNetwork));
    const ui::ItemRecord* video = ui().find(ui::utf8(ui::kIconVideo));
    ASSERT_NE(network, nullptr);
    ASSERT_NE(video, nullptr);
    // The limit is 48 percent of the width less 2 percent tolerance: 614.4 * 0.98 = 602.1.
    EXPECT_GE(network->min.x, 0.48f * 1280.0f * 0.98f);
    EXPECT_NEAR(video->min.x, network->min.x, 1.0f);
    EXPECT_GT(video->min.y, network->max.y - 1.0f);
    // At least 27 pixels high, which leaves a tenth for the difference between the point size and
    // the drawn height.
    EXPECT_GE(network->max.y - network->min.y, 30.0f * 0.9f) << "a 30-point glyph";
}

}  // namespace
}  // namespace tarmel
