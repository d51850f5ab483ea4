/*
 * Drives the update notice through a headless UI and checks what it draws, where it sits and what
 * its buttons leave behind. offer() puts the App in the state after a check that found a release;
 * the draw callback then calls show_update_window, or update() where the decision to show the
 * notice is itself under test. The effects are read from the recorded items, the App, the
 * addresses passed to the fake desktop and the stored configuration. The fixture's App outlives
 * each driver, so tests that loop over cases have to reset what an earlier case changed.
 */
#include "views/update_notice.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "captured_log.h"
#include "ui_driver.h"
#include "update_fixture.h"
#include "views/app_update.h"
#include "views/dialogs.h"

namespace tarmel {
namespace {

using testing::CapturedLog;
using testing::release_entry;
using testing::UiDriver;
using testing::UpdateViewTest;

// Looks in the driver's own ImGui context, which it leaves as the current one. ImGui keeps a
// window's record after the window stops being drawn, so a found record alone proves little;
// WasActive filters out one that is no longer drawn. Returns null in that case and when the window
// never existed.
ImGuiWindow* notice_window(const UiDriver& ui) {
    ImGui::SetCurrentContext(ui.context());
    ImGuiWindow* w = ImGui::FindWindowByName(dialog_window_name(DialogKind::UpdateNotice));
    return (w != nullptr && w->WasActive) ? w : nullptr;
}

ImVec2 size_of(const ui::ItemRecord& r) {
    return {r.max.x - r.min.x, r.max.y - r.min.y};
}

using UpdateNotice = UpdateViewTest;

TEST_F(UpdateNotice, ShowsItsTextsButtonsAndReleaseNotesLinkTopToBottom) {
    offer(release_entry());
    UiDriver ui([&] { show_update_window(app()); });
    ui.run_frames(3);
    const char* order[] = {"New Update Available", "Go to download page", "Close",
                           "Don't show again",     "See what's new:",     "Read the release notes"};
    // Below zero, so that a title at y 0 would still pass the strict comparison. Strictly growing
    // tops also mean that no two of these items share a top edge.
    float previous_y = -1;
    for (const char* label : order) {
        const ui::ItemRecord* item = ui.find(label);
        ASSERT_NE(item, nullptr) << label;
        EXPECT_GT(item->min.y, previous_y) << label << " lies below the one before";
        previous_y = item->min.y;
    }
    EXPECT_EQ(ui.find("New Update Available")->kind, "label");
    EXPECT_EQ(ui.find("Read the release notes")->kind, "link");
    const ImVec2 download = size_of(*ui.find("Go to download page"));
    EXPECT_GE(download.x, 150.0f);
    EXPECT_GE(download.y, 30.0f);
    const ImVec2 close = size_of(*ui.find("Close"));
    EXPECT_GE(close.x, 120.0f);
    EXPECT_GE(close.y, 25.0f);
    EXPECT_EQ(ui.hover_text("Don't show again"), "You can change this later on the 'About' tab");
}

TEST_F(UpdateNotice, WithoutReleaseNotesThereIsNoLink) {
    offer(release_entry(std::nullopt));
    UiDriver ui([&] { show_update_window(app()); });
    ui.run_frames(2);
    // Finding "Close" proves that the notice was drawn, so the two missing items below aren't the
    // result of an empty frame.
    EXPECT_NE(ui.find("Close"), nullptr);
    EXPECT_EQ(ui.find("See what's new:"), nullptr);
    EXPECT_EQ(ui.find("Read the release notes"), nullptr);
}

// The contents are one block centred in the notice, from the top of its first space of 30 to the
// bottom of its last space of 20, with or without the release notes.
TEST_F(UpdateNotice, ContentsAreCentredWithTheirFirstAndLastSpaces) {
    struct Case {
        std::optional<std::string> changelog;
        const char* last_item;
    };
    const Case cases[] = {{"https://downloads.example.com/tarmel/notes", "Read the release notes"},
                          {std::nullopt, "Don't show again"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last_item);
        offer(release_entry(c.changelog));
        // Tall enough for the whole block to fit without scrolling.
        UiDriver ui([&] { show_update_window(app()); }, {1280, 1500});
        ui.run_frames(4);
        const ui::ItemRecord* title = ui.find("New Update Available");
        const ui::ItemRecord* last = ui.find(c.last_item);
        ASSERT_NE(last, nullptr);
        const float block_top = title->min.y - 30.0f;
        // ImGui puts ItemSpacing.y between the last item and the closing space of 20, so it counts
        // as part of the block.
        const float block_bottom = last->max.y + ImGui::GetStyle().ItemSpacing.y + 20.0f;
        // The notice is itself centred in the area 1500 high, so its middle is at 750. A block
        // from 600 to 900, for instance, passes: (600 + 900) / 2 = 750.
        EXPECT_NEAR((block_top + block_bottom) / 2, 1500.0f / 2, 1.0f);
    }
}

TEST_F(UpdateNotice, SizedAndCentredFromTheDrawingAreaInEveryFrame) {
    offer(release_entry());
    // Captured by reference: the loop below changes it while the same driver, and so the same
    // window, lives on.
    ImVec2 next_size{1280, 800};
    UiDriver ui([&] {
        // Takes effect in the next frame, as a resize of the window does.
        ImGui::GetIO().DisplaySize = next_size;
        show_update_window(app());
    });
    for (const ImVec2 area : {ImVec2{1280, 800}, ImVec2{1200, 700}, ImVec2{1920, 1080}}) {
        SCOPED_TRACE(::testing::Message() << area.x << " x " << area.y);
        next_size = area;
        // The first frame after a change is still laid out for the former area, so one frame
        // wouldn't do.
        ui.run_frames(3);
        ImGuiWindow* w = notice_window(ui);
        ASSERT_NE(w, nullptr);
        // ImGui keeps window sizes in whole pixels.
        EXPECT_NEAR(w->Size.x, area.x / 4, 1.0f);
        // For an area 800 high this expects 266.67, which no whole-pixel size meets; the margin of
        // 1 lets 266 or 267 pass.
        EXPECT_NEAR(w->Size.y, area.y / 3, 1.0f);
        EXPECT_NEAR(w->Pos.x + w->Size.x / 2, area.x / 2, 1.0f);
        EXPECT_NEAR(w->Pos.y + w->Size.y / 2, area.y / 2, 1.0f);
        EXPECT_TRUE(w->Flags & ImGuiWindowFlags_NoTitleBar);
        EXPECT_TRUE(w->Flags & ImGuiWindowFlags_NoMove);
        EXPECT_TRUE(w->Flags & ImGuiWindowFlags_NoResize);
        EXPECT_TRUE(w->Flags & ImGuiWindowFlags_NoCollapse);
    }
}

// The buttons and the stamp each writes: both store the current time with whatever the checkbox
// holds; only "Close" ends the notice.
TEST_F(UpdateNotice, EachButtonStampsTheConfiguration) {
    struct Case {
        const char* button;
        bool tick_first;
        bool closes;
        std::vector<std::string> opened;
    };
    const Case cases[] = {
        {"Go to download page", false, false, {"https://downloads.example.com/tarmel"}},
        {"Close", false, true, {}},
        {"Close", true, true, {}},
        {"Go to download page", true, false, {"https://downloads.example.com/tarmel"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.button << (c.tick_first ? " after ticking" : ""));
        // The folder is shared by all cases. Without this, the check that ticking alone writes
        // nothing would find the file left by the case before.
        std::filesystem::remove_all(dir_ / VENDOR_FOLDER);
        services_.desktop->urls.clear();
        // "Close" leaves this set, and offer() doesn't reset it; the next case would otherwise
        // draw no notice at all.
        app().update_window_closed = false;
        offer(release_entry());
        UiDriver ui([&] {
            if (!app().update_window_closed) {
                show_update_window(app());
            }
        });
        ui.run_frames(2);
        if (c.tick_first) {
            ASSERT_TRUE(ui.click("Don't show again"));
            EXPECT_TRUE(app().config->ignore_updates);
            EXPECT_EQ(stored_config(), std::nullopt) << "the checkbox alone writes nothing";
        }
        // Moving the clock gives each case its own stamp, so a value left from an earlier case
        // can't pass.
        services_.clock->advance(std::chrono::milliseconds(1250));
        const std::string stamp = now_text();
        ASSERT_TRUE(ui.click(c.button));
        ui.run_frames(1);
        EXPECT_EQ(stored_config(), stored(Config{stamp, c.tick_first}));
        EXPECT_EQ(app().config->last_successful_check, stamp);
        EXPECT_EQ(services_.desktop->urls, c.opened);
        EXPECT_EQ(app().update_window_closed, c.closes);
        EXPECT_EQ(ui.find("New Update Available") == nullptr, c.closes);
    }
}

TEST_F(UpdateNotice, TickedButUnansweredIsLostWhenTheProgramEnds) {
    offer(release_entry());
    UiDriver ui([&] {
        if (app().exit_dialog_open) {
            exit_confirmation_window(app());
        }
        show_update_window(app());
    });
    ui.run_frames(2);
    ASSERT_TRUE(ui.click("Don't show again"));
    app().exit_dialog_open = true;
    ui.run_frames(3);
    ASSERT_TRUE(ui.click("Close Program"));
    EXPECT_TRUE(app().shutdown_requested);
    // The tick had reached the App's configuration only; leaving through the exit dialog must not
    // write it to the file.
    EXPECT_EQ(stored_config(), std::nullopt);
}

TEST_F(UpdateNotice, ReleaseNotesLinkOpensItsAddressWithoutStamping) {
    offer(release_entry());
    UiDriver ui([&] { show_update_window(app()); });
    ui.run_frames(2);
    // The link sits below the fold of a small notice; scroll it into view first.
    ASSERT_NE(ui.find("Read the release notes"), nullptr);
    // ImGui sends the wheel to the window under the pointer, so the pointer has to rest on the
    // notice. A negative amount moves the contents up to reveal what lies below, and the frames
    // that follow bring the link's recorded position up to date for the click.
    ui.move_mouse(ui.find("Close")->center());
    ui.scroll(-10);
    ui.run_frames(2);
    ASSERT_TRUE(ui.click("Read the release notes"));
    EXPECT_EQ(services_.desktop->urls,
              std::vector<std::string>{"https://downloads.example.com/tarmel/notes"});
    EXPECT_EQ(stored_config(), std::nullopt);
}

TEST_F(UpdateNotice, AddressesFromTheListOtherThanWebPagesAreRefused) {
    CapturedLog log;
    UpdateData entry = release_entry("file:///etc/passwd");
    entry.manual_download = "javascript:alert(1)";
    offer(entry);
    // An area of 1600 x 1200 makes the notice 1600 / 4 = 400 by 1200 / 3 = 400, tall enough to
    // click the link without scrolling.
    UiDriver ui([&] { show_update_window(app()); }, {1600, 1200});
    ui.run_frames(2);
    ASSERT_TRUE(ui.click("Read the release notes"));
    ASSERT_TRUE(ui.click("Go to download page"));
    EXPECT_TRUE(services_.desktop->urls.empty());
    EXPECT_TRUE(log.contains(spdlog::level::warn, "Tarmel::updates",
                             "Ignored the address \"file:///etc/passwd\" from the release list: "
                             "only http and https addresses are opened."));
    EXPECT_TRUE(log.contains(spdlog::level::warn, "Tarmel::updates",
                             "Ignored the address \"javascript:alert(1)\" from the release list: "
                             "only http and https addresses are opened."));
    // The answer still counts: the stamp is written as after an opened page.
    EXPECT_EQ(stored_config(), stored(Config{now_text(), false}));
}

// The notice shows none of the list's texts, so nothing the network sends can add a line to it:
// an entry whose every text holds a line break draws what a plain entry draws.
TEST_F(UpdateNotice, TextsOfTheListAddNothingToTheNotice) {
    // Labels are kept in recorded order, duplicates included, so comparing two lists catches an
    // extra, a missing or a moved item.
    auto labels = [](const UiDriver& ui) {
        std::vector<std::string> out;
        for (const ui::ItemRecord& item : ui.items()) {
            out.push_back(item.label);
        }
        return out;
    };
    std::vector<std::string> expected;
    {
        offer(release_entry());
        UiDriver plain([&] { show_update_window(app()); });
        plain.run_frames(2);
        expected = labels(plain);
    }
    // Two empty lists would compare equal, and the test would pass without a notice drawn.
    ASSERT_FALSE(expected.empty());

    const std::string forged = "\n[2026-01-01 00:00:00.000000 +00:00] WARN [Tarmel] forged";
    UpdateData entry = release_entry("https://downloads.example.com/tarmel/notes" + forged);
    entry.display_name += forged;
    entry.latest_version += forged;
    entry.release_date += forged;
    entry.manual_download += forged;
    offer(entry);
    UiDriver ui([&] { show_update_window(app()); });
    ui.run_frames(2);
    EXPECT_EQ(labels(ui), expected);
}

TEST_F(UpdateNotice, FrameUpdateShowsItOnlyWhileAnEntryIsOnOffer) {
    struct Case {
        bool entry;
        UpdateCheckStatus status;
        bool closed;
        bool shown;
    };
    const Case cases[] = {
        {true, UpdateCheckStatus::Checked, false, true},
        {true, UpdateCheckStatus::Checked, true, false},
        {false, UpdateCheckStatus::Checked, false, false},
        {false, UpdateCheckStatus::NoConnection, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.entry << " " << static_cast<int>(c.status) << " " << c.closed);
        // offer() comes first because it sets the status to Checked and stores an entry; the lines
        // after it then change what the case asks for.
        offer(release_entry());
        if (!c.entry) {
            app().available_update.reset();
        }
        app().update_status = static_cast<std::int32_t>(c.status);
        app().update_window_closed = c.closed;
        UiDriver ui([&] { update(app(), false, Pages{}); });
        ui.run_frames(2);
        EXPECT_EQ(ui.find("New Update Available") != nullptr, c.shown);
    }
}

}  // namespace
}  // namespace tarmel
