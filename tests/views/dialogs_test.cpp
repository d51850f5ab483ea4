/*
 * These tests draw the dialog windows of views/dialogs.h through a UiDriver and check their
 * frames, layout and effect on App. Each drawing test builds an App on a temporary folder and
 * hands the driver a callback that the frames run; the test then reads the recorded items or
 * clicks a button by its label. Clicks act only through the App's flags, and several callbacks
 * repeat the condition under which a window is shown, so a flag changed by a click decides what
 * the next frame draws. The exit tests also read back the configuration file, because closing may
 * write it.
 */
#include "views/dialogs.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "model/app.h"
#include "model/config.h"
#include "temp_folder.h"
#include "test_services.h"
#include "ui_driver.h"

namespace tarmel {
namespace {

using testing::TestServices;
using testing::UiDriver;

// Looks the window up in ImGui's own state, which the recorded items don't cover. ImGui copies
// Active into WasActive when a new frame begins, so a window counts only if it was drawn in the
// frame before the last one: run at least two frames first. The result is null for a window that
// was never drawn or has since gone.
ImGuiWindow* dialog_window(const UiDriver& ui, DialogKind kind) {
    // FindWindowByName searches the current context, so the driver's must be made current first.
    ImGui::SetCurrentContext(ui.context());
    ImGuiWindow* w = ImGui::FindWindowByName(dialog_window_name(kind));
    return (w != nullptr && w->WasActive) ? w : nullptr;
}

ImVec2 size_of(const ui::ItemRecord& r) {
    return {r.max.x - r.min.x, r.max.y - r.min.y};
}

// ---- frames per window and theme -------------------------------------------------------------

struct FrameCase {
    DialogKind kind;
    bool dark;
    ImVec2 inner_margin;
    ui::Color stroke;
    // Alpha of the black shadow: 180 in the dark theme and 80 in the light one, for each window.
    std::uint8_t shadow_alpha;
};

TEST(DialogFrames, StrokesMarginsAndShadowsFollowTheWindowAndTheme) {
    // Each kind stands here once per theme, so swapped themes are caught. The exit confirmation
    // alone keeps one stroke in both; the others share a red whose dark form is half the light
    // one, rounded: 164, 29, 33 gives 82, 15, 17.
    const FrameCase cases[] = {
        {DialogKind::ConnectionWarning, true, {0, 0}, ui::rgb(82, 15, 17), 180},
        {DialogKind::ConnectionWarning, false, {0, 0}, ui::rgb(164, 29, 33), 80},
        {DialogKind::ExitConfirmation, true, {0, 0}, ui::rgb(206, 206, 206), 180},
        {DialogKind::ExitConfirmation, false, {0, 0}, ui::rgb(206, 206, 206), 80},
        {DialogKind::FreezeWarning, true, {35, 30}, ui::rgb(82, 15, 17), 180},
        {DialogKind::FreezeWarning, false, {35, 30}, ui::rgb(164, 29, 33), 80},
        {DialogKind::UpdateNotice, true, {35, 30}, ui::rgb(82, 15, 17), 180},
        {DialogKind::UpdateNotice, false, {35, 30}, ui::rgb(164, 29, 33), 80},
    };
    for (const FrameCase& c : cases) {
        // The expectations below are the same lines for every row, so the trace tells which row
        // failed. The cast is there because a scoped enum has no stream output of its own.
        SCOPED_TRACE(::testing::Message()
                     << "kind " << static_cast<int>(c.kind) << " dark " << c.dark);
        const ui::WindowOptions o = dialog_window_options(c.kind, c.dark);
        EXPECT_EQ(o.inner_margin.x, c.inner_margin.x);
        EXPECT_EQ(o.inner_margin.y, c.inner_margin.y);
        EXPECT_EQ(o.stroke, c.stroke);
        EXPECT_EQ(o.stroke_width, 3.0f);
        EXPECT_EQ(o.rounding, 5.0f);
        EXPECT_FALSE(o.fill.has_value());  // the theme's window fill
        EXPECT_EQ(o.offset.x, 0.0f);
        EXPECT_EQ(o.offset.y, 0.0f);
        // An assertion, not an expectation: the lines below dereference the optional, which must
        // not happen while it is empty.
        ASSERT_TRUE(o.shadow.has_value());
        EXPECT_EQ(o.shadow->offset.x, 4.0f);
        EXPECT_EQ(o.shadow->offset.y, 8.0f);
        EXPECT_EQ(o.shadow->blur, 26.0f);
        EXPECT_EQ(o.shadow->spread, 20.0f);
        // The parentheses around the colour keep the macro from splitting its arguments at the
        // commas inside the braces.
        EXPECT_EQ(o.shadow->color, (ui::Color{0, 0, 0, c.shadow_alpha}));
    }
}

// All three windows are drawn in the same frame on purpose. ImGui identifies a window by its whole
// name, including what follows "##", so two windows with an equal name would merge into one; the
// suffixes keep the two titled "⚠ Warning" apart.
TEST(DialogFrames, EachWindowHasItsOwnIdAndNoTitleBar) {
    testing::TempFolder dir("tarmel_dialogs");
    App app = TestServices::in_folder(dir.path()).app();
    app.freeze_warning_text = "This takes a while.";
    // The callback holds the App by reference, so the App is declared before the driver and
    // outlives it.
    UiDriver ui([&] {
        connection_warning_window(app);
        exit_confirmation_window(app);
        freeze_warning_window(app);
    });
    ui.run_frames(2);
    const DialogKind kinds[] = {DialogKind::ConnectionWarning, DialogKind::ExitConfirmation,
                                DialogKind::FreezeWarning};
    for (DialogKind kind : kinds) {
        ImGuiWindow* w = dialog_window(ui, kind);
        ASSERT_NE(w, nullptr) << dialog_window_name(kind);
        EXPECT_TRUE(w->Flags & ImGuiWindowFlags_NoTitleBar);
        EXPECT_TRUE(w->Flags & ImGuiWindowFlags_NoMove);
        EXPECT_TRUE(w->Flags & ImGuiWindowFlags_NoResize);
        EXPECT_TRUE(w->Flags & ImGuiWindowFlags_NoCollapse);
        // Anchored on the centre of the application window.
        EXPECT_NEAR(w->Pos.x + w->Size.x * 0.5f, 640.0f, 1.0f);
        // The centre 640, 400 belongs to an area of 1280 by 800. A window 300 wide, for example,
        // has to start at x = 490; one pixel is allowed for rounding.
        EXPECT_NEAR(w->Pos.y + w->Size.y * 0.5f, 400.0f, 1.0f);
    }
    EXPECT_STREQ(dialog_window_name(DialogKind::ConnectionWarning),
                 "⚠ Warning##connection_warning");
    EXPECT_STREQ(dialog_window_name(DialogKind::ExitConfirmation), "⚠ Warning##exit_confirmation");
    EXPECT_STREQ(dialog_window_name(DialogKind::FreezeWarning), "⚠ Warning!##freeze_warning");
}

// ---- connection warning ----------------------------------------------------------------------

TEST(ConnectionWarning, ShowsTheMessageWithASpinnerAndTwoButtonsBelowIt) {
    testing::TempFolder dir("tarmel_dialogs");
    App app = TestServices::in_folder(dir.path()).app();
    UiDriver ui([&] { connection_warning_window(app); });
    ui.run_frames(2);
    const auto* message = ui.find("Attempting connection to device");
    const auto* close = ui.find("Close Program");
    const auto* okay = ui.find("Okay");
    // The pointers are dereferenced below, so a missing item has to end the test here.
    ASSERT_NE(message, nullptr);
    ASSERT_NE(close, nullptr);
    ASSERT_NE(okay, nullptr);
    bool spinner_after_message = false;
    for (const auto& item : ui.items()) {
        // The spinner must start right of the message and share some of its height. With a message
        // from y = 100 to 114, a spinner from 98 to 116 counts, while one from 114 to 130 lies on
        // the next row and does not.
        if (item.kind == "spinner" && item.min.x >= message->max.x && item.min.y < message->max.y &&
            item.max.y > message->min.y) {
            spinner_after_message = true;
        }
    }
    EXPECT_TRUE(spinner_after_message);
    // y grows downwards, so a larger min.y means further down.
    EXPECT_GT(close->min.y, message->max.y);
    EXPECT_LT(close->max.x, okay->min.x);  // side by side, "Close Program" first
    EXPECT_NEAR(close->min.y, okay->min.y, 0.5f);
    for (const auto* button : {close, okay}) {
        EXPECT_GE(size_of(*button).x, 80.0f);
        EXPECT_GE(size_of(*button).y, 25.0f);
    }
    // The empty cells that place message and buttons: two rows above the message, one left of
    // it and one right of it, one left of the buttons and two rows below them.
    int empty_cells = 0;
    for (const auto& item : ui.items()) {
        empty_cells += (item.kind == "label" && item.label.empty()) ? 1 : 0;
    }
    // 2 + 1 + 1 + 1 + 2 = 7. The count is exact, so any cell added to or taken from the layout
    // changes it.
    EXPECT_EQ(empty_cells, 7);
}

TEST(ConnectionWarning, ButtonsAndTheDroppedFreezeWarning) {
    testing::TempFolder dir("tarmel_dialogs");
    App app = TestServices::in_folder(dir.path()).app();
    app.freeze_warning_pending = true;
    UiDriver ui([&] {
        // The exit dialog takes the place of the warning while it is open. The test never sets
        // show_connection_warning itself: it relies on the App starting with it on, or the window
        // would not be drawn and the first expectation would fail.
        if (app.show_connection_warning && !app.exit_dialog_open) {
            connection_warning_window(app);
        }
    });
    ui.run_frames(1);
    // One drawn frame is enough to drop a pending freeze warning; no button is involved.
    EXPECT_FALSE(app.freeze_warning_pending);

    ASSERT_TRUE(ui.click("Close Program"));
    EXPECT_TRUE(app.exit_dialog_open);
    // The warning stays switched on and is merely held back by the condition in the callback, so
    // cancelling the exit would bring it back.
    EXPECT_TRUE(app.show_connection_warning);
    EXPECT_FALSE(app.shutdown_requested);

    app.exit_dialog_open = false;
    // Draws the warning again, so that "Okay" is there to be clicked.
    ui.run_frames(1);
    ASSERT_TRUE(ui.click("Okay"));
    EXPECT_FALSE(app.show_connection_warning);
    // The callback reads the flag when a frame runs, so the window disappears only with this one.
    ui.run_frames(1);
    EXPECT_EQ(ui.find("Attempting connection to device"), nullptr);
}

// ---- exit confirmation -----------------------------------------------------------------------

TEST(ExitConfirmation, AsksAndCancels) {
    testing::TempFolder dir("tarmel_dialogs");
    App app = TestServices::in_folder(dir.path()).app();
    app.exit_dialog_open = true;
    UiDriver ui([&] {
        if (app.exit_dialog_open) {
            exit_confirmation_window(app);
        }
    });
    ui.run_frames(2);
    const auto* question = ui.find("Are you sure you want to exit?");
    const auto* close = ui.find("Close Program");
    const auto* cancel = ui.find("Cancel");
    ASSERT_NE(question, nullptr);
    ASSERT_NE(close, nullptr);
    ASSERT_NE(cancel, nullptr);
    EXPECT_GT(close->min.y, question->max.y);
    EXPECT_LT(close->max.x, cancel->min.x);
    EXPECT_GE(size_of(*cancel).x, 80.0f);
    EXPECT_GE(size_of(*cancel).y, 25.0f);

    ASSERT_TRUE(ui.click("Cancel"));
    EXPECT_FALSE(app.exit_dialog_open);
    EXPECT_FALSE(app.shutdown_requested);
}

// Returns the whole configuration file, or nullopt if it cannot be opened. An existing but empty
// file gives an empty string, so the tests can tell "nothing written" from "written empty".
std::optional<std::string> config_file_text(const std::filesystem::path& app_data) {
    const auto path = app_data / std::string(VENDOR_FOLDER) / std::string(APP_FOLDER) /
                      std::string(CONFIG_FILE_NAME);
    std::ifstream in(path);
    if (!in) {
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One way of leaving the program. The file is expected only with a configuration present, updates
// ignored at the start and no longer ignored now; a row missing any of these expects no file.
struct ExitConfigCase {
    const char* name;
    bool has_config;
    bool ignored_at_start;
    bool ignore_now;
    bool writes_default_date;
};

TEST(ExitConfirmation, CloseProgramResetsTheCheckDateOnlyWhenTheCheckWasSwitchedBackOn) {
    // "still ignored", "never ignored" and "no configuration" each differ from the first row in a
    // single flag, which shows that each of the three conditions is needed.
    const ExitConfigCase cases[] = {
        {"switched back on", true, true, false, true},
        {"still ignored", true, true, true, false},
        {"never ignored", true, false, false, false},
        {"ignored during the run", true, false, true, false},
        {"no configuration", false, true, false, false},
    };
    for (const ExitConfigCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each row: the file written by the first one would otherwise be found by
        // the rows that expect none.
        testing::TempFolder dir("tarmel_dialogs");
        App app = TestServices::in_folder(dir.path()).app();
        if (c.has_config) {
            // This date differs from the one expected in the file, so the comparison tells a reset
            // from a plain save of the configuration.
            app.config = Config{.last_successful_check = "2026-03-10T09:00:00+01:00",
                                .ignore_updates = c.ignore_now};
        }
        app.updates_ignored_at_start = c.ignored_at_start;
        app.exit_dialog_open = true;
        UiDriver ui([&] {
            if (app.exit_dialog_open) {
                exit_confirmation_window(app);
            }
        });
        ui.run_frames(2);
        ASSERT_TRUE(ui.click("Close Program"));
        EXPECT_TRUE(app.shutdown_requested);
        EXPECT_FALSE(app.exit_dialog_open);
        const auto text = config_file_text(dir.path());
        if (c.writes_default_date) {
            ASSERT_TRUE(text.has_value());
            // Compares the exact text, so the order of the keys and the absence of blanks count
            // too.
            EXPECT_EQ(
                *text,
                R"({"last_successful_check":"2024-12-03T14:50:16+01:00","ignore_updates":false})");
        } else {
            // Closing does not save the configuration as a matter of course: even with one loaded,
            // no file appears.
            EXPECT_FALSE(text.has_value());
        }
    }
}

// ---- freeze warning --------------------------------------------------------------------------

TEST(FreezeWarning, ShowsIconTextAndQuestion) {
    testing::TempFolder dir("tarmel_dialogs");
    App app = TestServices::in_folder(dir.path()).app();
    app.freeze_warning_text = "The capture will take about 25 s.";
    UiDriver ui([&] { freeze_warning_window(app); });
    ui.run_frames(2);
    const auto* icon = ui.find("bytes://images/warning.png");
    const auto* text = ui.find("The capture will take about 25 s.");
    const auto* question = ui.find("Are you sure you want to continue?");
    const auto* go_on = ui.find("Continue");
    const auto* cancel = ui.find("Cancel");
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(text, nullptr);
    ASSERT_NE(question, nullptr);
    ASSERT_NE(go_on, nullptr);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(icon->kind, "image");
    EXPECT_NEAR(size_of(*icon).x, 40.0f, 0.5f);
    EXPECT_NEAR(size_of(*icon).y, 40.0f, 0.5f);
    EXPECT_LT(icon->max.x, text->min.x);
    EXPECT_GT(question->min.y, text->max.y);
    EXPECT_GT(go_on->min.y, question->max.y);
    EXPECT_LT(go_on->max.x, cancel->min.x);
    EXPECT_NEAR(go_on->min.x, question->min.x, 1.0f);  // both in the third column
    // The frame's inner margin keeps everything 35 from the left edge and 30 from the top.
    ImGuiWindow* w = dialog_window(ui, DialogKind::FreezeWarning);
    ASSERT_NE(w, nullptr);
    // Pos is the window's outer corner, so the distances include the whole margin, the same 35 and
    // 30 as in the table of frames. For a window at x = 400, no item may start before 434.5.
    for (const auto& item : ui.items()) {
        EXPECT_GE(item.min.x, w->Pos.x + 35.0f - 0.5f) << item.label;
        EXPECT_GE(item.min.y, w->Pos.y + 30.0f - 0.5f) << item.label;
    }
}

// Both buttons clear the pending flag, which closes the window through the callback's condition;
// only multi_running tells them apart. Cancel goes first, while that flag must still be off.
TEST(FreezeWarning, ContinueStartsTheCaptureAndCancelDropsIt) {
    testing::TempFolder dir("tarmel_dialogs");
    App app = TestServices::in_folder(dir.path()).app();
    app.freeze_warning_pending = true;
    UiDriver ui([&] {
        if (app.freeze_warning_pending) {
            freeze_warning_window(app);
        }
    });
    ui.run_frames(2);
    ASSERT_TRUE(ui.click("Cancel"));
    EXPECT_FALSE(app.freeze_warning_pending);
    EXPECT_FALSE(app.multi_running);

    // Cancel has taken the window away, so it is asked for again and drawn before the next click.
    app.freeze_warning_pending = true;
    ui.run_frames(2);
    ASSERT_TRUE(ui.click("Continue"));
    EXPECT_FALSE(app.freeze_warning_pending);
    EXPECT_TRUE(app.multi_running);
}

}  // namespace
}  // namespace tarmel
