/*
 * Draws a narrow panel with labels, a progress bar and a framed group for three frames, then
 * compares the rectangles the driver recorded: the outline must enclose its items with a margin,
 * and what follows must start below it at the old indent.
 */
#include "ui/group_frame.h"

#include <gtest/gtest.h>

#include "ui/widgets.h"
#include "ui_driver.h"

namespace tarmel::ui {
namespace {

using testing::UiDriver;

TEST(GroupFrame, OutlinesItsItemsWithAMarginAndStaysInsideThePanel) {
    float width_outside = 0;
    float width_inside = 0;
    UiDriver ui([&] {
        Panel panel = Panel::left("narrow", 300);
        label("before");
        progress_bar(0.5f, "full width", false);
        width_outside = ImGui::GetContentRegionAvail().x;
        {
            // The inner braces end the group before "after" is drawn. The grid, declared later, is
            // destroyed first, while the frame is still open.
            GroupFrame frame("box");
            // Measured inside the frame, so it falls short of the outer width by both margins: 6
            // pixels on the left and 6 on the right make the 12 checked below.
            width_inside = ImGui::GetContentRegionAvail().x;
            label("inside");
            Grid grid("grid", 2, {.min_column_width = 100, .striped = true});
            label("a");
            label("b");
            grid.end_row();
        }
        label("after");
    });
    ui.run_frames(3);
    const ItemRecord* frame = ui.find("box");
    const ItemRecord* inside = ui.find("inside");
    const ItemRecord* b = ui.find("b");
    const ItemRecord* before = ui.find("before");
    const ItemRecord* after = ui.find("after");
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(inside, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(frame->kind, "frame");
    EXPECT_GE(inside->min.x - frame->min.x, 6.0f);
    EXPECT_GE(inside->min.y - frame->min.y, 6.0f);
    EXPECT_GE(frame->max.y - b->max.y, 6.0f);
    EXPECT_GE(frame->max.x, b->max.x + 6.0f);
    // Items that fill the width (wrapped text, a full-width grid) stop a margin short of the
    // outline, which then ends where the panel's full-width items end.
    EXPECT_EQ(width_inside, width_outside - 12.0f);
    const ItemRecord* full = ui.find("full width");
    ASSERT_NE(full, nullptr);
    EXPECT_LE(frame->max.x, full->max.x);
    EXPECT_LE(before->max.y, frame->min.y);
    EXPECT_GE(after->min.y, frame->max.y);
    // The indent ends with the frame.
    EXPECT_EQ(after->min.x, before->min.x);
}

}  // namespace
}  // namespace tarmel::ui
