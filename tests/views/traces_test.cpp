/*
 * Checks the two trace lists, one over app.traces and one over app.imported.traces, by drawing
 * them headless and clicking them as a user would. A test puts data and flags straight into the
 * App, runs a frame so that the widgets reflect them, then looks widgets up by label. Labels such
 * as "Show" or the eye repeat from row to row, so a second argument picks the occurrence, counted
 * from 0. After a click the App is read directly, but widget states are read again only after
 * another frame.
 */
#include "views/traces.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "model/load_file.h"
#include "model/traces.h"
#include "view_fixture.h"
#include "views/main_panel.h"

namespace tarmel {
namespace {

using testing::constant_spectrum;
using testing::make_test_app;
using testing::UiDriver;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

// The trailing space in the first label matters: the line printed on clearing that slot carries
// it, giving "Clear Trace 1 .".
constexpr std::array<const char*, 5> kNames = {"Trace 1 ", "Trace 2", "Trace 3", "Trace 4",
                                               "Trace 5"};

// The order of the members matters: the driver's callback reads app through this, so app is built
// before ui and destroyed after it. The panel object has to live until the callback returns,
// because the list is drawn inside its scope.
class MainTraceList : public ::testing::Test {
  protected:
    App app = make_test_app();
    UiDriver ui{[this] {
        ui::Panel central = ui::Panel::central();
        trace_list_group(app);
    }};

    // Slots count from 0, so hold(2, 3) fills "Trace 3". The current slot is left alone.
    void hold(std::size_t slot, double value) {
        app.traces.traces[slot].data = constant_spectrum(value);
        app.traces.traces[slot].visible = true;
    }
};

TEST_F(MainTraceList, OnlySlotsWithDataOtherThanTheCurrentOneCanBeShownOrCleared) {
    hold(0, 1);
    hold(2, 3);
    ui.run_frames(1);
    // Slots 0 and 2 hold data and slot 0 is current, which leaves index 2 as the one that can be
    // edited.
    const bool editable[] = {false, false, true, false, false};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ui.enabled(kNames[i]), true);
        EXPECT_EQ(ui.checked(kNames[i]), i == 0);
        EXPECT_EQ(ui.enabled("Show", i), editable[i]);
        EXPECT_EQ(ui.enabled("Clear", i), editable[i]);
    }
    EXPECT_EQ(ui.checked("Show", 2), true);
    ASSERT_TRUE(ui.click("Show", 2));
    EXPECT_FALSE(app.traces.traces[2].visible);

    // Choosing slot 3 makes slot 1 editable and locks slot 3.
    ASSERT_TRUE(ui.click(kNames[2]));
    EXPECT_EQ(app.traces.current, 2);
    ui.run_frames(1);
    EXPECT_EQ(ui.enabled("Clear", 0), true);
    EXPECT_EQ(ui.enabled("Clear", 2), false);
}

TEST_F(MainTraceList, ClearsPrintTheirLineAndTheRightClickClearsSilently) {
    hold(0, 1);
    hold(1, 2);
    app.traces.current = 1;
    ui.run_frames(1);
    CaptureStdout();
    ASSERT_TRUE(ui.click("Clear", 0));
    EXPECT_EQ(GetCapturedStdout(), "Clear Trace 1 .\n");
    EXPECT_FALSE(app.traces.traces[0].data.has_value());
    EXPECT_FALSE(app.traces.traces[0].visible);

    // The current slot can only be emptied with the right click (or "Clear All").
    CaptureStdout();
    ASSERT_TRUE(ui.right_click(kNames[1]));
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_FALSE(app.traces.traces[1].data.has_value());
    EXPECT_FALSE(app.traces.traces[1].visible);
    EXPECT_EQ(app.traces.current, 1);

    hold(3, 4);
    hold(4, 5);
    CaptureStdout();
    ASSERT_TRUE(ui.click("Clear All"));
    EXPECT_EQ(GetCapturedStdout(), "Clear all traces.\n");
    for (const Trace& t : app.traces.traces) {
        EXPECT_FALSE(t.data.has_value());
        EXPECT_FALSE(t.visible);
    }
    EXPECT_EQ(app.traces.current, 1);
}

TEST_F(MainTraceList, ShowHideAllFollowsTheTracesWithData) {
    // No data: ticked, and a click changes nothing.
    app.traces.traces[3].visible = true;
    ui.run_frames(1);
    EXPECT_EQ(ui.checked("Show/Hide All"), true);
    ASSERT_TRUE(ui.click("Show/Hide All"));
    EXPECT_TRUE(app.traces.traces[3].visible);
    // Back to hidden, so that the last check of this test can show that ticking the box skips a
    // slot without data.
    app.traces.traces[3].visible = false;

    hold(1, 2);
    hold(2, 3);
    ui.run_frames(1);
    EXPECT_EQ(ui.checked("Show/Hide All"), true);
    ASSERT_TRUE(ui.click("Show/Hide All"));
    EXPECT_FALSE(app.traces.traces[1].visible);
    EXPECT_FALSE(app.traces.traces[2].visible);
    ui.run_frames(1);
    EXPECT_EQ(ui.checked("Show/Hide All"), false);

    // One of two filled slots is now shown. The box is ticked when no filled slot is hidden, so
    // this mix reads as unticked and the click shows both instead of hiding them.
    app.traces.traces[2].visible = true;
    ui.run_frames(1);
    EXPECT_EQ(ui.checked("Show/Hide All"), false);
    ASSERT_TRUE(ui.click("Show/Hide All"));
    EXPECT_TRUE(app.traces.traces[1].visible);
    EXPECT_TRUE(app.traces.traces[2].visible);
    EXPECT_FALSE(app.traces.traces[3].visible);
}

TEST(TraceDots, TheFifthSlotDarkensInTheLightTheme) {
    EXPECT_EQ(trace_dot_color(4, true), ui::rgb(206, 206, 206));
    EXPECT_EQ(trace_dot_color(4, false), ui::rgb(56, 56, 56));
    EXPECT_EQ(trace_dot_color(0, false), ui::rgb(164, 29, 33));
}

// Draws the imported list into a grid of three columns. The grid is declared after the panel and
// so ends before it; app again outlives the driver that draws it.
class ImportedTraceList : public ::testing::Test {
  protected:
    App app = make_test_app();
    UiDriver ui{[this] {
        ui::Panel central = ui::Panel::central();
        ui::Grid grid("imported_grid", 3);
        imported_trace_list(app, grid);
    }};

    // Eyes in drawing order: live, Background, Reference, traces 1 to 5.
    static constexpr int kLive = 0, kBackground = 1, kReference = 2, kTrace1 = 3;

    // The enum value serves as the index into the file's rows. Three values match the three-sample
    // spectra made by imported().
    void file_row(RowIndex row) {
        app.imported.file.rows[static_cast<std::size_t>(row)] = std::vector<double>{1, 2, 3};
    }
    void imported(std::size_t slot) {
        app.imported.traces.traces[slot].data = constant_spectrum(1, 3);
        app.imported.traces.traces[slot].visible = true;
    }
};

TEST_F(ImportedTraceList, TheSelectedTraceIsAlwaysShown) {
    imported(0);
    imported(3);
    ui.run_frames(1);
    EXPECT_EQ(ui.enabled(kNames[1]), false) << "slot 2 holds nothing";
    EXPECT_EQ(ui.enabled(kNames[3]), true);
    EXPECT_EQ(ui.enabled("👁", kTrace1 + 0), false) << "the selected trace";
    EXPECT_EQ(ui.enabled("👁", kTrace1 + 3), true);
    // Hidden first, so that choosing this trace below has a flag to turn on. Its eye is number 3 +
    // 3 = 6, since the live, Background and Reference eyes are drawn even without data.
    ASSERT_TRUE(ui.click("👁", kTrace1 + 3));
    EXPECT_FALSE(app.imported.traces.traces[3].visible);

    ASSERT_TRUE(ui.click(kNames[3]));
    EXPECT_EQ(app.imported.traces.current, 3);
    EXPECT_TRUE(app.imported.traces.traces[3].visible);
    // Hidden behind the list's back, it comes back in the next frame while selected.
    app.imported.traces.traces[3].visible = false;
    ui.run_frames(1);
    EXPECT_TRUE(app.imported.traces.traces[3].visible);
    EXPECT_EQ(ui.enabled("👁", kTrace1 + 3), false);
    EXPECT_EQ(ui.checked("👁", kTrace1 + 3), true);
}

TEST_F(ImportedTraceList, LiveBackgroundAndReferenceRows) {
    app.loaddata_show_live = true;
    ui.run_frames(1);
    // Without a live spectrum the eye is off and disabled, and the flag keeps its value.
    EXPECT_EQ(ui.enabled("Live Data"), false);
    EXPECT_EQ(ui.enabled("👁", kLive), false);
    EXPECT_EQ(ui.checked("👁", kLive), false);
    EXPECT_EQ(ui.enabled("Background"), false);
    EXPECT_EQ(ui.enabled("👁", kBackground), false);
    EXPECT_TRUE(app.loaddata_show_live);

    app.latest_spectrum = constant_spectrum(7);
    file_row(RowIndex::Background);
    file_row(RowIndex::Reference);
    ui.run_frames(1);
    EXPECT_EQ(ui.checked("👁", kLive), true);
    ASSERT_TRUE(ui.click("👁", kLive));
    EXPECT_FALSE(app.loaddata_show_live);
    ASSERT_TRUE(ui.click("👁", kBackground));
    EXPECT_TRUE(app.imported.has_background);
    ASSERT_TRUE(ui.click("👁", kReference));
    EXPECT_TRUE(app.imported.has_reference);

    // The Main Panel's mode counts, not the Load Data page's.
    app.y_modes.mode = YMode::Transmission;
    app.imported.y_modes.mode = YMode::Raw;
    ui.run_frames(1);
    EXPECT_EQ(ui.enabled("Background"), true);
    EXPECT_EQ(ui.enabled("👁", kBackground), false);
    EXPECT_EQ(ui.enabled("👁", kReference), false);
    // Here a disabled eye keeps its tick, unlike the live eye without a spectrum, which is drawn
    // unticked even with its flag set.
    EXPECT_EQ(ui.checked("👁", kReference), true);
}

TEST_F(ImportedTraceList, ShowHideAllWithABackgroundRowAlone) {
    file_row(RowIndex::Background);
    imported(0);
    imported(2);
    app.imported.traces.current = 0;
    ui.run_frames(1);
    // The lone Background flag does not count in the displayed state...
    EXPECT_EQ(ui.checked("Show/Hide All"), true);
    ASSERT_TRUE(ui.click("Show/Hide All"));
    // ...but the click sets both flags.
    EXPECT_FALSE(app.imported.has_background);
    EXPECT_FALSE(app.imported.has_reference);
    EXPECT_FALSE(app.imported.traces.traces[2].visible);
    // Drawing turns the selected trace's flag back on if the click cleared it, so the frame has to
    // come before the check.
    ui.run_frames(1);
    // The selected trace stays shown whatever the box did.
    EXPECT_TRUE(app.imported.traces.traces[0].visible);
    // Slot 0 is shown and slot 2 hidden, so the box reads unticked and the next click shows
    // everything; has_reference follows although no Reference row was loaded.
    EXPECT_EQ(ui.checked("Show/Hide All"), false);
    ASSERT_TRUE(ui.click("Show/Hide All"));
    EXPECT_TRUE(app.imported.has_background);
    EXPECT_TRUE(app.imported.has_reference);
    EXPECT_TRUE(app.imported.traces.traces[2].visible);
}

}  // namespace
}  // namespace tarmel
