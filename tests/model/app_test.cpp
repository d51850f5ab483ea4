/*
 * Pins the exact texts for tabs and capture modes, and the refusal to create an App without a
 * clock. The text tests walk tables of expected strings, so any rewording has to be repeated here.
 */
#include <gtest/gtest.h>

#include "model/app.h"

namespace {

using tarmel::App;
using tarmel::CaptureMode;
using tarmel::Tab;

TEST(AppState, TabTextsAndPanelIds) {
    struct Case {
        Tab tab;
        const char* text;
        const char* name;
    };
    const Case cases[] = {
        {Tab::First, "📌 Main Panel", "First"},
        {Tab::Second, "🕑 Band Monitoring", "Second"},
        {Tab::Third, "🗁 Load Data", "Third"},
        {Tab::Fourth, "❔ About", "Fourth"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tarmel::tab_text(c.tab), c.text);
        EXPECT_EQ(tarmel::tab_debug_name(c.tab), c.name);
    }
}

TEST(AppState, CaptureModeTexts) {
    struct Case {
        CaptureMode mode;
        double interval_s;
        const char* shown;
        const char* in_files;
    };
    const Case cases[] = {
        {CaptureMode::Burst, 1.0, "Burst", "Burst"},
        {CaptureMode::Periodic, 1.0, "Periodic", "Periodic (1 s)"},
        {CaptureMode::Periodic, 0.1, "Periodic", "Periodic (0.1 s)"},
        {CaptureMode::Periodic, 2.5, "Periodic", "Periodic (2.5 s)"},
        {CaptureMode::Periodic, 60.0, "Periodic", "Periodic (60 s)"},
        {CaptureMode::Trigger, 1.0, "External Trigger", "Triggered"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in_files);
        EXPECT_EQ(tarmel::capture_mode_text(c.mode), c.shown);
        EXPECT_EQ(tarmel::capture_mode_file_text(c.mode, c.interval_s), c.in_files);
    }
}

// EXPECT_DEATH runs the statement in a child process and matches its error output, so the abort
// does not end the test program.
TEST(AppStateDeathTest, NoClockIsAViolatedInvariant) {
    EXPECT_DEATH(App::create(tarmel::Services{}), "App needs a clock");
}

}  // namespace
