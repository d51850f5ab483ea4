/*
 * Draws plots frame by frame through a driver that can also move the mouse, turn the wheel and
 * press keys, then checks the reported bounds, ImGui's draw lists and the item log. Many tests
 * share a rig that stores the latest response, so a frame must run before a screen position can be
 * derived from it. Drawing tests find a line's vertices by colour and compare them with computed
 * positions or a second drawing: ImGui's own, the unreduced line, other storage, or bounds set by
 * hand. Line reduction is also tested directly on point lists.
 */
#include "ui/plot.h"

#include "ui/plot_lines.h"

#include "ui/keys.h"
#include "ui/widgets.h"
#include "ui_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <deque>
#include <limits>

namespace tarmel::ui {
namespace {

using testing::UiDriver;

// Marks a gap in the data. NaN compares unequal even to itself, so tests that may meet it in a
// result use isnan or compare bit patterns instead of values.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A plot filling a central panel; `setup` and `build` are the test's knobs.
struct PlotRig {
    // Read again in each frame, so a test may set it at any time before the frame it is meant for.
    PlotOptions options;
    // May stay empty: the plot then gets no items at all, which the test for an empty plot relies
    // on.
    std::function<void(PlotUi&)> build;
    // Holds the result of the latest frame only. Before the first frame there is no drawn area in
    // it, so area_point() gives nothing useful yet.
    PlotResponse response;
    // Plot coordinates of the mouse as the build callback saw them in the latest frame; empty
    // while the mouse is off the plot.
    std::optional<PlotPoint> pointer;
    // Declared last, so that the members its callback writes to are constructed before it and
    // destroyed after it. The callback holds `this`, so a rig must stay at the address where it
    // was created.
    UiDriver ui{[this] {
        Panel panel = Panel::central();
        response = plot("plot", options, [this](PlotUi& p) {
            if (build) {
                build(p);
            }
            pointer = p.pointer();
        });
    }};
    // Fractions run from the left and from the top, while plot y grows upwards. So fy = 0.25 lies
    // three quarters of the way up the y range: with y bounds 0 to 10 it is the height of y = 7.5.
    ImVec2 area_point(float fx, float fy) const {
        return {response.area_min.x + (response.area_max.x - response.area_min.x) * fx,
                response.area_min.y + (response.area_max.y - response.area_min.y) * fy};
    }
};

// Takes the points and the name by value and moves them into the line, so a test can pass
// temporaries. The colour and width are fixed because the tests that use it do not look at them.
Line line_of(std::vector<PlotPoint> points, std::string name = "line") {
    return {.name = std::move(name),
            .color = rgb(164, 29, 33),
            .width = 1.5f,
            .points = std::move(points)};
}

TEST(UiPlotBounds, FixedBoundsHoldEveryFrameWhateverNavigationDoes) {
    PlotRig rig;
    // The ranges have nothing to do with any data: no item is added, so the bounds can come from
    // set_bounds() alone.
    const PlotBounds fixed{0, 2048, 0, 65536};
    rig.build = [&](PlotUi& p) { p.set_bounds(fixed); };
    rig.ui.run_frames(2);
    EXPECT_EQ(rig.response.bounds, fixed);
    // A drag, a Ctrl wheel turn and a double click are the gestures that pan, zoom and reset an
    // automatic plot. Here set_bounds() runs again in each frame and has to win over all three.
    rig.ui.drag(rig.area_point(0.5f, 0.5f), rig.area_point(0.2f, 0.3f));
    rig.ui.scroll(3.0f, {.ctrl = true});
    rig.ui.double_click("plot");
    EXPECT_EQ(rig.response.bounds, fixed);
}

TEST(UiPlotBounds, NavigationMovesAndDoubleClickRestoresAutomaticBounds) {
    PlotRig rig;
    rig.build = [](PlotUi& p) { p.line(line_of({{0, 0}, {10, 10}})); };
    rig.ui.run_frames(2);
    // The points span 0 to 10 on both axes, and 5 % of that is 0.5, so the automatic bounds are
    // -0.5 to 10.5, a span of 11. The numbers in the checks below follow from this.
    const PlotBounds automatic = rig.response.bounds;
    EXPECT_NEAR(automatic.x_min, -0.5, 1e-6) << "5 % margin on each side";
    EXPECT_NEAR(automatic.x_max, 10.5, 1e-6);

    // The drag covers a quarter of the width, and a quarter of the span of 11 is 2.75, so x_min
    // should move from -0.5 to about 2.25. The check asks for more than 2 of those 2.75 units.
    rig.ui.drag(rig.area_point(0.5f, 0.5f), rig.area_point(0.25f, 0.5f));
    EXPECT_GT(rig.response.bounds.x_min, automatic.x_min + 2.0) << "dragging left pans right";
    // A pan shifts both ends by the same amount, so the span must still be 11.
    EXPECT_NEAR(rig.response.bounds.x_max - rig.response.bounds.x_min, 11.0, 1e-6);
    // Two frames without input: the build function adds the same line again, and its automatic
    // bounds must not replace the view the user has moved to.
    rig.ui.run_frames(2);
    EXPECT_GT(rig.response.bounds.x_min, automatic.x_min + 2.0) << "the view is remembered";

    rig.ui.double_click("plot");
    rig.ui.run_frames(1);
    // Exact equality is fair here, because the same two points go through the same margin
    // calculation as before the drag.
    EXPECT_EQ(rig.response.bounds, automatic);
}

TEST(UiPlotBounds, SwitchedOffNavigationChangesNothing) {
    PlotRig rig;
    // With navigation off, the two drags and two wheel turns below must leave the bounds bit for
    // bit as they were, although this plot's bounds are automatic and would otherwise be free to
    // move.
    rig.options.navigation = Navigation::none();
    rig.build = [](PlotUi& p) { p.line(line_of({{0, 0}, {10, 10}})); };
    rig.ui.run_frames(2);
    const PlotBounds before = rig.response.bounds;
    rig.ui.drag(rig.area_point(0.5f, 0.5f), rig.area_point(0.1f, 0.1f));
    rig.ui.drag(rig.area_point(0.2f, 0.2f), rig.area_point(0.6f, 0.6f), ImGuiMouseButton_Right);
    rig.ui.scroll(2.0f);
    rig.ui.scroll(2.0f, {.ctrl = true});
    EXPECT_EQ(rig.response.bounds, before);
}

TEST(UiPlotBounds, WheelScrollsAndCtrlWheelZooms) {
    PlotRig rig;
    rig.build = [](PlotUi& p) { p.line(line_of({{0, 0}, {10, 10}})); };
    rig.ui.run_frames(2);
    const PlotBounds before = rig.response.bounds;
    // Puts the mouse over the plot first, since the wheel acts on what lies under it.
    rig.ui.move_mouse(rig.area_point(0.5f, 0.5f));
    // With Shift the wheel moves the view sideways. Only x_min may differ; y_min is compared
    // exactly, so even a slight vertical shift would fail.
    rig.ui.scroll(1.0f, {.shift = true});
    rig.ui.run_frames(1);
    EXPECT_NE(rig.response.bounds.x_min, before.x_min);
    EXPECT_EQ(rig.response.bounds.y_min, before.y_min);
    // Taken after the scroll and before the zoom, so that the last check sees the effect of the
    // Ctrl wheel alone: zooming in has to make the x span smaller.
    const double span = rig.response.bounds.x_max - rig.response.bounds.x_min;
    rig.ui.scroll(1.0f, {.ctrl = true});
    rig.ui.run_frames(1);
    EXPECT_LT(rig.response.bounds.x_max - rig.response.bounds.x_min, span);
}

TEST(UiPlotBounds, BoxZoomSelectsTheDraggedRectangle) {
    PlotRig rig;
    rig.build = [](PlotUi& p) { p.line(line_of({{0, 0}, {10, 10}})); };
    rig.ui.run_frames(2);
    // Both corners are fixed before the drag, because area_point() reads the latest response and
    // the zoom changes what that holds.
    const ImVec2 a = rig.area_point(0.25f, 0.25f), b = rig.area_point(0.75f, 0.75f);
    rig.ui.drag(a, b, ImGuiMouseButton_Right);
    rig.ui.run_frames(1);
    const PlotBounds& z = rig.response.bounds;
    // A quarter of the span of 11 is 2.75, so the box selects x from -0.5 + 2.75 = 2.25 to -0.5 +
    // 8.25 = 7.75. Its lower edge, at fy = 0.75 from the top, is a quarter of the way up, which
    // gives y_min = 2.25 as well.
    EXPECT_NEAR(z.x_min, -0.5 + 11.0 * 0.25, 0.05);
    EXPECT_NEAR(z.x_max, -0.5 + 11.0 * 0.75, 0.05);
    EXPECT_NEAR(z.y_min, -0.5 + 11.0 * 0.25, 0.05);
}

TEST(UiPlotZoom, FactorAboveOneZoomsInAroundThePoint) {
    struct Case {
        double factor;
        PlotBounds expected;
    };
    // Each bound's distance from the point (5, 40) is divided by the factor, so the point keeps
    // its place on the screen. With 1.1 the x bounds 0 to 10 become about 0.455 to 9.545 and the y
    // bounds 0 to 100 about 3.64 to 94.55. With 0.9 they widen to about -0.556 to 10.556 and -4.44
    // to 106.67.
    const Case cases[] = {
        {1.1, {5 - 5 / 1.1, 5 + 5 / 1.1, 40 - 40 / 1.1, 40 + 60 / 1.1}},
        {0.9, {5 - 5 / 0.9, 5 + 5 / 0.9, 40 - 40 / 0.9, 40 + 60 / 0.9}},
    };
    for (const Case& c : cases) {
        PlotRig rig;
        int frame = 0;
        rig.build = [&](PlotUi& p) {
            // The counter goes up inside this condition, so the first frame sets the bounds, the
            // second finds it at 2 and zooms, and the third does neither. The checks therefore
            // also need the bounds to last through frames that do not set them.
            if (frame++ == 0) {
                p.set_bounds({0, 10, 0, 100});
            }
            if (frame == 2) {
                p.zoom(c.factor, c.factor, {5, 40});
            }
        };
        rig.ui.run_frames(3);
        const PlotBounds& b = rig.response.bounds;
        EXPECT_NEAR(b.x_min, c.expected.x_min, 1e-9);
        EXPECT_NEAR(b.x_max, c.expected.x_max, 1e-9);
        EXPECT_NEAR(b.y_min, c.expected.y_min, 1e-9);
        EXPECT_NEAR(b.y_max, c.expected.y_max, 1e-9);
    }
}

TEST(UiPlotZoom, KeyZoomAroundThePointerOnlyWhileHovered) {
    PlotRig rig;
    rig.build = [&](PlotUi& p) {
        p.line(line_of({{0, 0}, {10, 10}}));
        // The key state belongs to the whole window, not to the plot, so the build function has to
        // test hovered() itself. Without that test the first key press below would zoom as well.
        if (key_pressed(Key::Equal) && p.hovered()) {
            if (auto at = p.pointer()) {
                p.zoom(1.1, 1.1, *at);
            }
        }
    };
    rig.ui.run_frames(2);
    const PlotBounds before = rig.response.bounds;
    // Outside the window, so the plot is not hovered and the key must leave the bounds exactly as
    // they were.
    rig.ui.move_mouse({-50, -50});
    rig.ui.press(Key::Equal);
    EXPECT_EQ(rig.response.bounds, before);
    rig.ui.move_mouse(rig.area_point(0.5f, 0.5f));
    rig.ui.press(Key::Equal);
    // The old span divided by the new one gives back the zoom factor: 11 becomes 10, and 11 / 10 =
    // 1.1.
    EXPECT_NEAR(
        (before.x_max - before.x_min) / (rig.response.bounds.x_max - rig.response.bounds.x_min),
        1.1, 1e-6);
}

TEST(UiPlotPointer, MapsScreenToPlotCoordinates) {
    PlotRig rig;
    rig.options.navigation = Navigation::none();
    // The x span is 4 and the y span 75536, with y reaching below zero, so a mix-up of the axes or
    // a lost offset shows in the results.
    rig.build = [](PlotUi& p) { p.set_bounds({1.5, 5.5, -10000, 65536}); };
    rig.ui.run_frames(2);
    const std::pair<float, float> fractions[] = {
        {0.01f, 0.01f}, {0.5f, 0.5f}, {0.25f, 0.9f}, {0.99f, 0.99f}};
    for (auto [fx, fy] : fractions) {
        rig.ui.move_mouse(rig.area_point(fx, fy));
        ASSERT_TRUE(rig.pointer.has_value()) << fx;
        // For the fractions (0.25, 0.9) this expects x = 1.5 + 1 = 2.5 and y = 65536 - 67982.4 =
        // -2446.4. The y fraction is subtracted from the upper bound because it counts from the
        // top.
        EXPECT_NEAR(rig.pointer->x, 1.5 + 4.0 * fx, 0.005) << fx;
        EXPECT_NEAR(rig.pointer->y, 65536 - 75536.0 * fy, 100.0) << fy;
    }
    // Off the plot there is no position to report: the optional must be emptied again and not keep
    // the last point inside.
    rig.ui.move_mouse({-10, -10});
    EXPECT_FALSE(rig.pointer.has_value());
    EXPECT_FALSE(rig.response.hovered);
}

TEST(UiPlotItems, SurviveEmptyNaNAndInfiniteDataAndKeepThemOutOfAutomaticBounds) {
    PlotRig rig;
    rig.build = [](PlotUi& p) {
        p.line(line_of({}));
        // Four of the six points have a finite x and a finite y. The point at infinite x must not
        // stretch the x range, nor the one at y = -infinity the y range.
        p.line(line_of({{0, 1}, {1, kNaN}, {2, 3}, {kInf, 4}, {4, -kInf}, {5, 2}}, "broken"));
        p.line({.name = "dotted",
                .color = rgb(1, 2, 3),
                .width = 0.7f,
                .style = LineStyle::Dotted,
                .points = {{0, 2}, {5, 2}}});
        p.line(
            {.color = rgb(255, 203, 64), .width = 0, .fill_to = 1.0, .points = {{0, 3}, {5, 3}}});
        p.hline("Mean Value", kNaN, rgb(255, 203, 64), 1.5f);
        p.vline("", kInf, rgb(160, 160, 160), 0.7f);
        // The corner at 65536 is the highest finite value of the plot and the corners at 0 the
        // lowest, so the polygon decides the y range even though one of its corners is NaN.
        p.polygon({.corners = {{1, 0}, {2, 0}, {2, 65536}, {1, kNaN}},
                   .fill = rgb(10, 10, 10),
                   .stroke = rgb(239, 121, 138),
                   .stroke_width = 2});
        p.text({kNaN, 1}, "x = 1");
        p.set_bounds({kNaN, 1, 0, 1});  // ignored: not a valid interval
    };
    rig.ui.run_frames(3);
    const PlotBounds& b = rig.response.bounds;
    EXPECT_TRUE(b.valid());
    // The finite x values run from 0 to 5, with a margin of 0.25. In y the range is 0 to 65536
    // with a margin of 3276.8, which puts y_max at 68812.8.
    EXPECT_NEAR(b.x_min, -0.25, 1e-6);
    EXPECT_NEAR(b.x_max, 5.25, 1e-6);
    EXPECT_NEAR(b.y_max, 65536 + 65536 * 0.05, 1e-3);
}

TEST(UiPlotItems, DrawsOnlyInsideItsRectangle) {
    // Lines far outside the bounds, a huge text and axis labels: every draw command the widget
    // adds is clipped to its rectangle.
    ImVec4 widget{};
    std::vector<ImVec4> clips;
    UiDriver ui([&] {
        Panel panel = Panel::central();
        ImDrawList* dl = ImGui::GetWindowDrawList();
        // Starts one command back: the command that is open when the plot begins can still take on
        // vertices the plot adds.
        const int first = dl->CmdBuffer.Size - 1;
        PlotOptions options{.x_label = "Wavelength [μm]", .y_label = "Pixel Counts"};
        options.size = {300, 200};
        options.y_tick_format = exponent_tick;
        const PlotResponse r = plot("second_tab", options, [](PlotUi& p) {
            p.set_bounds({2, 3, 0, 65536});
            // These coordinates are far beyond what a float can hold (about 3.4e38), so placing
            // them on the screen has to cope with values that overflow, not merely with points
            // outside the bounds.
            p.line(line_of({{-1e300, -1e300}, {1e300, 1e300}, {0, 1e200}}));
            p.polygon({.corners = {{0, 0}, {100, 0}, {100, 1e9}},
                       .fill = rgb(1, 1, 1),
                       .stroke = rgb(2, 2, 2),
                       .stroke_width = 2});
            // Two hundred wide letters at size 30 need far more than the plot's 300 pixels, so the
            // text can only stay inside by being clipped.
            p.text({2.5, 30000}, std::string(200, 'W'), 30);
        });
        widget = ImVec4(r.min.x, r.min.y, r.max.x, r.max.y);
        // The callback runs once a frame, so the list is emptied each time and the checks see the
        // last frame's commands.
        clips.clear();
        for (int i = std::max(first, 0); i < dl->CmdBuffer.Size; ++i) {
            // A command without elements draws nothing, so its clip rectangle does not matter.
            if (dl->CmdBuffer[i].ElemCount > 0) {
                clips.push_back(dl->CmdBuffer[i].ClipRect);
            }
        }
    });
    ui.run_frames(3);
    ASSERT_FALSE(clips.empty());
    for (const ImVec4& c : clips) {
        // A clip rectangle holds its minimum corner in x and y and its maximum corner in z and w.
        // Half a pixel is allowed for rounding.
        EXPECT_GE(c.x, widget.x - 0.5f);
        EXPECT_GE(c.y, widget.y - 0.5f);
        EXPECT_LE(c.z, widget.z + 0.5f);
        EXPECT_LE(c.w, widget.w + 0.5f);
    }
}

// A disabled plot fades every item it draws, not only its grid and labels, so that stale lines
// do not look live.
TEST(UiPlotItems, ADisabledPlotFadesEveryItem) {
    // The colour serves as a label: vertices with these red, green and blue values are taken to be
    // the item's, so nothing else in the plot may use it.
    static constexpr Color kItem = rgb(201, 13, 77);  // no theme colour
    struct Case {
        const char* kind;
        std::function<void(PlotUi&)> add;
    };
    const Case cases[] = {
        {"line",
         [](PlotUi& p) {
             p.line({.color = kItem, .width = 1.5f, .points = {{0, 0}, {10, 10}}});
         }},
        {"dotted line",
         [](PlotUi& p) {
             p.line({.color = kItem,
                     .width = 2,
                     .style = LineStyle::Dotted,
                     .points = {{0, 2}, {10, 2}}});
         }},
        {"fill",
         [](PlotUi& p) {
             p.line({.color = kItem, .width = 0, .fill_to = 0.0, .points = {{0, 5}, {10, 5}}});
         }},
        {"horizontal line", [](PlotUi& p) { p.hline("", 5, kItem, 1.5f); }},
        {"vertical line", [](PlotUi& p) { p.vline("", 5, kItem, 0.7f); }},
        {"polygon",
         [](PlotUi& p) {
             p.polygon({.corners = {{1, 1}, {5, 1}, {5, 5}},
                        .fill = kItem,
                        .stroke = kItem,
                        .stroke_width = 1});
         }},
        {"text",
         [](PlotUi& p) {
             p.text({5, 5}, "x = 5", 13.0f, kItem);
         }},
    };
    for (const Case& c : cases) {
        // The highest alpha among the vertices drawn in the item's colour.
        auto strongest = [&](bool disabled) {
            // Stays at -1 if no vertex has the item's colour. The check that the enabled alpha is
            // above 0 then fails, so an item that was not drawn at all cannot pass as faded.
            int alpha = -1;
            UiDriver ui([&] {
                Panel panel = Panel::central();
                DisabledScope scope(disabled);
                ImDrawList* dl = ImGui::GetWindowDrawList();
                // The vertex count before the plot is drawn; the scan below starts here and so
                // skips what the panel put into the same draw list.
                const int first = dl->VtxBuffer.Size;
                PlotOptions options;
                options.navigation = Navigation::none();
                plot("plot", options, [&](PlotUi& p) {
                    p.set_bounds({0, 10, 0, 10});
                    c.add(p);
                });
                alpha = -1;
                for (int i = first; i < dl->VtxBuffer.Size; ++i) {
                    const ImU32 col = dl->VtxBuffer[i].col;
                    // Alpha is masked out on both sides, because fading changes just that part of
                    // the colour.
                    if ((col & ~IM_COL32_A_MASK) == (kItem.to_u32() & ~IM_COL32_A_MASK)) {
                        // The maximum is needed since the smoothed edges ImGui draws have vertices
                        // with alpha 0 in the same colour. The highest value is that of the item's
                        // solid part.
                        alpha = std::max(alpha, static_cast<int>(col >> IM_COL32_A_SHIFT));
                    }
                }
            });
            ui.run_frames(2);
            return alpha;
        };
        const int enabled = strongest(false);
        const int disabled = strongest(true);
        ASSERT_GT(enabled, 0) << c.kind;
        // ImGui's disabled alpha is 0.6.
        EXPECT_NEAR(disabled, enabled * 0.6, 1.0) << c.kind;
    }
}

TEST(UiPlotItems, NothingToShowGivesUnitBounds) {
    PlotRig rig;
    // The rig has no build function here, so there are no values to take a range from. The check
    // asks for valid bounds, without fixing their numbers.
    rig.ui.run_frames(2);
    EXPECT_TRUE(rig.response.bounds.valid());
}

TEST(UiPlotItems, HoverLabelNamesTheNearestItem) {
    PlotRig rig;
    rig.options.navigation = Navigation::none();
    rig.build = [](PlotUi& p) {
        p.set_bounds({0, 10, 0, 10});
        p.line(line_of({{0, 2}, {10, 2}}, "Trace 1 "));
        p.hline("Max Value", 8, rgb(4, 189, 152), 1.5f);
    };
    rig.ui.run_frames(2);
    // With y bounds 0 to 10, fy = 0.79 is y = 2.1, just above the line at 2. Likewise 0.21 below
    // is y = 7.9, just under the rule at 8. The middle is 3 units from both, too far for a label,
    // so the name must be empty.
    rig.ui.move_mouse(rig.area_point(0.5f, 0.79f));
    EXPECT_EQ(rig.response.hovered_item, "Trace 1 ");
    rig.ui.move_mouse(rig.area_point(0.5f, 0.21f));
    EXPECT_EQ(rig.response.hovered_item, "Max Value");
    rig.ui.move_mouse(rig.area_point(0.5f, 0.5f));
    EXPECT_EQ(rig.response.hovered_item, "");
}

// Lines are written in batches that 16-bit indices can reach, and ImGui moves the vertex offset
// of a draw command on when a batch would pass index 65535. A batch that passed it anyway would
// wrap its indices round to its own first vertices: the lines below are each longer than a
// batch, and every index of the frame must then name a vertex of its draw list, and every vertex
// written must be named by some index (ImGui leaves no vertex unused).
TEST(UiPlotDrawing, LinesLongerThanABatchNameEveryVertexTheyWrite) {
    struct Case {
        const char* what;
        bool reduce;
        ImVec2 display;
    };
    const Case cases[] = {
        {"every point drawn", false, {1280, 800}},
        // Four points a pixel column are kept: a wide plot keeps more than a batch.
        {"reduced to a wide plot's columns", true, {7000, 800}},
    };
    // Seven lines follow one another in one plot, so a batch can begin at many different places
    // relative to the 16-bit limit.
    constexpr int kLines = 7;
    constexpr std::size_t kPoints = 40000;
    constexpr std::size_t kIndexReach = 1 << 16;
    for (const Case& c : cases) {
        for (const float width : {1.0f, 2.0f, 1.5f}) {
            SCOPED_TRACE(::testing::Message() << c.what << ", width " << width);
            UiDriver ui(
                [&] {
                    Panel panel = Panel::central();
                    plot("plot", {}, [&](PlotUi& p) {
                        for (int l = 0; l < kLines; ++l) {
                            std::vector<PlotPoint> pts(kPoints);
                            for (std::size_t i = 0; i < kPoints; ++i) {
                                // Ragged, so that each pixel column keeps four points.
                                const double t = static_cast<double>(i);
                                // Each step advances the sine by 1.3 radians, so neighbouring
                                // points jump up and down between 2768 and 62768. The line number
                                // shifts the phase, which keeps the seven lines from lying on top
                                // of each other.
                                pts[i] = {t, std::sin(t * 1.3 + l) * 30000 + 32768};
                            }
                            // The green value, 10 to 16, tells the lines apart when their vertices
                            // are counted further down.
                            p.line({.color = rgb(200, static_cast<std::uint8_t>(10 + l), 30),
                                    .width = width,
                                    .points = std::move(pts)});
                        }
                    });
                },
                c.display);
            // Line reduction is switched with the driver's own context made current, and the
            // former context is put back afterwards so that the driver finds things as it left
            // them. This has to happen before the frames that should be affected.
            ImGuiContext* before = ImGui::GetCurrentContext();
            ImGui::SetCurrentContext(ui.context());
            set_line_reduction(c.reduce);
            ImGui::SetCurrentContext(before);
            ui.run_frames(2);

            // GetDrawData() answers for the current context, so the driver's must be current while
            // its draw lists are read.
            ImGui::SetCurrentContext(ui.context());
            const ImDrawData* data = ImGui::GetDrawData();
            ASSERT_NE(data, nullptr);
            std::array<std::size_t, kLines> line_vertices{};
            for (int n = 0; n < data->CmdListsCount; ++n) {
                const ImDrawList& dl = *data->CmdLists[n];
                // One flag per vertex of this list, set when an index reaches it. Flags still
                // false at the end are vertices that no triangle uses.
                std::vector<bool> named(static_cast<std::size_t>(dl.VtxBuffer.Size), false);
                std::size_t out_of_range = 0;
                for (const ImDrawCmd& cmd : dl.CmdBuffer) {
                    // A command with a user callback has no triangles to walk through.
                    if (cmd.UserCallback != nullptr) {
                        continue;
                    }
                    for (unsigned int k = cmd.IdxOffset; k < cmd.IdxOffset + cmd.ElemCount; ++k) {
                        // An index counts from its command's vertex offset: with an offset of
                        // 60000, index 10 names vertex 60010. Leaving the offset out would make
                        // the second batch appear to use the first one's vertices.
                        const std::size_t v = cmd.VtxOffset + dl.IdxBuffer[static_cast<int>(k)];
                        if (v < named.size()) {
                            named[v] = true;
                        } else {
                            // Counted instead of looked up, so a bad index becomes a failed check
                            // and not a read past the end of the list.
                            ++out_of_range;
                        }
                    }
                }
                EXPECT_EQ(out_of_range, 0u) << "indices past the vertices of list " << n;
                const auto unnamed =
                    static_cast<std::size_t>(std::count(named.begin(), named.end(), false));
                EXPECT_EQ(unnamed, 0u)
                    << "vertices no index names in list " << n << " of " << named.size();
                for (const ImDrawVert& v : dl.VtxBuffer) {
                    for (int l = 0; l < kLines; ++l) {
                        const ImU32 rgb_only = ~IM_COL32_A_MASK;
                        if ((v.col & rgb_only) ==
                            (rgb(200, static_cast<std::uint8_t>(10 + l), 30).to_u32() & rgb_only)) {
                            ++line_vertices[static_cast<std::size_t>(l)];
                        }
                    }
                }
            }
            ImGui::SetCurrentContext(before);
            // Each line alone wrote more vertices than 16-bit indices reach.
            for (int l = 0; l < kLines; ++l) {
                // At four vertices a segment, as ImGui's textured lines have, 40000 points give
                // 39999 segments and 159996 vertices. The reduced case keeps up to four points for
                // each of nearly 7000 columns, so about 28000 points and 112000 vertices. Both are
                // well above 65536, so the line cannot fit into one batch.
                EXPECT_GT(line_vertices[static_cast<std::size_t>(l)], kIndexReach) << "line " << l;
            }
        }
    }
}

TEST(UiExponentTicks, ShortestMantissaAndPlainExponent) {
    // The mantissa has one digit before the point and no trailing zeros: -20000 is -2 times 10 to
    // the 4, written "-2e4". Zero has no logarithm and must still give "0e0", and NaN must come
    // out as a word without an exponent.
    const std::pair<double, const char*> cases[] = {
        {65536, "6.5536e4"},
        {0.5, "5e-1"},
        {0, "0e0"},
        {1, "1e0"},
        {-20000, "-2e4"},
        {1e-10, "1e-10"},
        {123456.7, "1.234567e5"},
        {kNaN, "NaN"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(exponent_tick(value), text) << value;
    }
}

// The segments of a path are written in batches; they must come out exactly as ImGui's own
// AddPolyline draws each of them.
TEST(UiPlotDrawing, BatchedSegmentsAreThoseOfImGuisPolyline) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The ten points hold the awkward cases: a repeated point, a step of 0.0001 pixels, a NaN
    // break, and a vertical piece. Of the nine neighbouring pairs two touch the break, which
    // leaves seven segments.
    const std::vector<ImVec2> path = {{10, 10},      {200, 40},      {200, 40},      {200.5f, 300},
                                      {nan, nan},    {50, 50},       {50.0001f, 50}, {900, 10},
                                      {900, 610.5f}, {30.25f, 5.75f}};
    for (const float width : {1.0f, 2.0f, 3.0f, 1.5f}) {
        SCOPED_TRACE(width);
        struct Block {
            std::vector<ImDrawVert> vertices;
            std::vector<int> indices;  // relative to the block's first vertex
        };
        Block own, imgui;
        UiDriver ui([&] {
            Panel panel = Panel::central();
            ImDrawList* dl = ImGui::GetWindowDrawList();
            // Runs one way of drawing and copies just what it appended, by comparing the buffer
            // sizes before and after. Both ways write to the same draw list one after the other,
            // so neither may assume that the list is empty.
            auto capture = [&](Block& block, const std::function<void()>& draw) {
                const int vtx = dl->VtxBuffer.Size, idx = dl->IdxBuffer.Size;
                // The number the next vertex will get. Subtracting it makes the indices of both
                // blocks start at 0; otherwise the second block's would all be higher by the
                // vertices of the first.
                const unsigned int base = dl->_VtxCurrentIdx;
                draw();
                block.vertices.assign(dl->VtxBuffer.Data + vtx,
                                      dl->VtxBuffer.Data + dl->VtxBuffer.Size);
                block.indices.clear();
                for (int i = idx; i < dl->IdxBuffer.Size; ++i) {
                    block.indices.push_back(static_cast<int>(dl->IdxBuffer[i]) -
                                            static_cast<int>(base));
                }
            };
            const ImU32 col = IM_COL32(201, 13, 77, 255);
            capture(imgui, [&] {
                for (std::size_t i = 1; i < path.size(); ++i) {
                    // Looking at x is enough, because a break in this path has NaN in both
                    // coordinates.
                    if (!std::isnan(path[i - 1].x) && !std::isnan(path[i].x)) {
                        dl->AddPolyline(&path[i - 1], 2, col, 0, width);
                    }
                }
            });
            capture(own, [&] { plot_detail::draw_path(dl, path, col, width); });
        });
        ui.run_frames(1);
        // The loop below uses one size to index both blocks, so a difference must end the test
        // here.
        ASSERT_EQ(own.vertices.size(), imgui.vertices.size());
        if (width == 2.0f) {
            // Seven segments with four vertices each make 28. The repeated point's segment has no
            // length but still counts among the seven.
            ASSERT_EQ(own.vertices.size(), 7u * 4) << "the textured lines in use";
        }
        for (std::size_t i = 0; i < own.vertices.size(); ++i) {
            // Positions, texture coordinates and colours are compared for equality without any
            // tolerance, so the batched writer must do the same float arithmetic as ImGui, in the
            // same order.
            EXPECT_EQ(own.vertices[i].pos.x, imgui.vertices[i].pos.x) << i;
            EXPECT_EQ(own.vertices[i].pos.y, imgui.vertices[i].pos.y) << i;
            EXPECT_EQ(own.vertices[i].uv.x, imgui.vertices[i].uv.x) << i;
            EXPECT_EQ(own.vertices[i].uv.y, imgui.vertices[i].uv.y) << i;
            EXPECT_EQ(own.vertices[i].col, imgui.vertices[i].col) << i;
        }
        EXPECT_EQ(own.indices, imgui.indices);
    }
}

// A line is read once for its extent and its path, with the bounds of the frame before; when
// its points moved the automatic bounds, it is drawn again for the new ones.
TEST(UiPlotDrawing, ALineThatMovesTheAutomaticBoundsIsDrawnForTheNewOnes) {
    static constexpr Color kLine = rgb(201, 13, 77);
    // The line is level at y = 5, so its stroke adds height but no width, and the outermost
    // vertices in x mark its two ends.
    std::deque<double> x = {0, 10}, y = {5, 5};
    PlotResponse response;
    float left = 0, right = 0;
    UiDriver ui([&] {
        Panel panel = Panel::central();
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const int first = dl->VtxBuffer.Size;
        response = plot("plot", {}, [&](PlotUi& p) {
            // The line is given pointers to the two queues, so changing x.back() between frames
            // changes what the next frame reads.
            p.line({.color = kLine, .width = 2, .series = {&x, &y}});
        });
        // Reset in each frame; otherwise the ends found for a wider line would hide those of a
        // shorter one.
        left = FLT_MAX, right = -FLT_MAX;
        for (int i = first; i < dl->VtxBuffer.Size; ++i) {
            const ImDrawVert& v = dl->VtxBuffer[i];
            if ((v.col & ~IM_COL32_A_MASK) == (kLine.to_u32() & ~IM_COL32_A_MASK)) {
                left = std::min(left, v.pos.x), right = std::max(right, v.pos.x);
            }
        }
    });
    // The end first stays at 10, then moves out to 20 and back in to 15, so the bounds have to
    // grow once and shrink once.
    for (const double end : {10.0, 20.0, 15.0}) {
        SCOPED_TRACE(end);
        x.back() = end;
        // The first of the two frames is the one in which the points have just changed, the second
        // repeats it unchanged. Both must show the same picture, so the line may not trail a frame
        // behind its bounds.
        for (const int frame : {1, 2}) {
            ui.run_frames(1);
            const float w = response.area_max.x - response.area_min.x;
            const double margin = end * 0.05;
            EXPECT_NEAR(response.bounds.x_max, end + margin, 1e-6) << frame;
            // For an end of 20 the margin is 1 and the bounds run from -1 to 21. The left end then
            // lies at 1/22 of the width and the right end at 21/22.
            EXPECT_NEAR(left, response.area_min.x + margin / (end + 2 * margin) * w, 0.01) << frame;
            EXPECT_NEAR(right, response.area_min.x + (end + margin) / (end + 2 * margin) * w, 0.01)
                << frame;
        }
    }
}

// ---- Lines reduced to their pixel columns -----------------------------------------------------

// A noisy line of `n` samples over x 0..n-1 with single-sample spikes up and down, as a band's
// history looks after a long run.
std::vector<PlotPoint> long_line(std::size_t n) {
    // The spikes are written to fixed fractions of `n`, the farthest of them at n / 2 + 3, so `n`
    // must be at least 7. Spikes stay apart from each other only in a line much longer than that.
    std::vector<PlotPoint> points(n);
    double walk = 30000;
    unsigned seed = 12345;
    for (std::size_t i = 0; i < n; ++i) {
        // A simple generator with a fixed seed, so each run of the tests gets the same line.
        // Unsigned overflow wraps by definition, which makes the sequence the same on platforms
        // with a 32-bit unsigned.
        seed = seed * 1103515245u + 12345u;
        // The remainder is 0 to 2000, so a step is between -1000 and +1000. The clamp that follows
        // keeps the walk between 5000 and 55000.
        walk += static_cast<double>((seed >> 16) % 2001) - 1000.0;
        walk = std::clamp(walk, 5000.0, 55000.0);
        points[i] = {static_cast<double>(i), walk};
    }
    // With 50000 samples these are 7142, 16666, 25001 and 49998, and the downward ones below are
    // 10000 and 25003. The values 64000 and 1000 lie outside the clamped walk, so each spike is
    // the extreme of its column.
    for (std::size_t i : {n / 7, n / 3, n / 2 + 1, n - 2}) {
        points[i].y = 64000;
    }
    for (std::size_t i : {n / 5, n / 2 + 3}) {
        points[i].y = 1000;
    }
    return points;
}

// Lowest and highest y that the segments of `path` cover in each pixel column from `left` on
// (+inf/-inf where they cover nothing).
std::vector<std::pair<float, float>> column_extremes(std::span<const ImVec2> path, float left,
                                                     int columns) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Starting from +inf and -inf lets the first value taken win both comparisons, and leaves a
    // column that nothing touches recognisable.
    std::vector<std::pair<float, float>> out(columns, {inf, -inf});
    auto take = [&](int c, float y0, float y1) {
        // Pieces of a segment to the left or right of the wanted columns are dropped, so a path
        // may reach beyond them.
        if (c < 0 || c >= columns) {
            return;
        }
        out[c].first = std::min({out[c].first, y0, y1});
        out[c].second = std::max({out[c].second, y0, y1});
    };
    for (std::size_t i = 1; i < path.size(); ++i) {
        const ImVec2 a = path[i - 1], b = path[i];
        const float x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
        // The height of the segment at a given x. For a vertical segment the division would be by
        // zero, so it returns one end, and the loop below handles that case with both ends.
        auto y_at = [&](float x) {
            return b.x == a.x ? a.y : a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
        };
        // Cuts the segment at whole x values and takes the heights at both ends of each piece.
        // From (100.5, 0) to (102.5, 20) the slope is 10 a pixel, so column 100 gets 0 to 5,
        // column 101 gets 5 to 15 and column 102 gets 15 to 20.
        for (float c = std::floor(x0); c <= x1; c += 1.0f) {
            const float from = std::max(x0, c), to = std::min(x1, c + 1.0f);
            if (b.x == a.x) {
                take(static_cast<int>(c - left), a.y, b.y);
            } else {
                take(static_cast<int>(c - left), y_at(from), y_at(to));
            }
        }
    }
    return out;
}

TEST(UiLineReduction, KeepsEveryColumnsExtremesExactlyWithAtMostFourPointsEach) {
    const float left = 100, right = 1000;  // 900 columns
    const std::vector<PlotPoint> samples = long_line(50000);
    std::vector<ImVec2> full;
    for (const PlotPoint& p : samples) {
        // Spreads 50000 samples over 900 pixels, about 56 to a column. The y axis is turned over
        // as on a screen, so the spikes of 64000 end at 700 - 640 = 60, the smallest y.
        full.push_back({left + static_cast<float>(p.x / 50000.0 * 900.0),
                        static_cast<float>(700 - p.y / 100.0)});
    }
    std::vector<ImVec2> reduced = full;
    // The points are reduced in place: the kept ones are moved to the front and their number is
    // returned. What lies behind that count in the vector is no longer part of the path.
    const std::size_t kept = reduce_to_columns(reduced, left, right);
    // Four points in each of 900 columns, with room for one more column at the edge, make 3604.
    // The lower limit that follows catches a reduction that throws away too much.
    ASSERT_LE(kept, 4u * 901u);
    EXPECT_GT(kept, 900u);
    const std::span<const ImVec2> path(reduced.data(), kept);
    EXPECT_EQ(path.front().x, full.front().x);
    EXPECT_EQ(path.back().y, full.back().y);
    // The floats can be equal exactly because the first and last point of a column are kept along
    // with its extremes: the segments that join two columns are then the very same ones as in the
    // full path.
    EXPECT_EQ(column_extremes(path, left, 900), column_extremes(full, left, 900));
    // The spikes are single samples and still reach their height.
    const auto extremes = column_extremes(path, left, 900);
    // The first spike is sample 7142, and 7142 / 50000 * 900 = 128.556, so it falls into column
    // 128.
    const int spike_column = static_cast<int>(50000 / 7 / 50000.0 * 900.0);
    EXPECT_FLOAT_EQ(extremes[spike_column].first, 700 - 640.0f);
}

TEST(UiLineReduction, FewPointsAndPointsBeyondTheAreaKeepTheirShape) {
    struct Case {
        const char* what;
        std::vector<ImVec2> points;
        std::vector<ImVec2> expected;
    };
    // In the case that goes back, column 10 is visited with the heights 2, 8, 3 and 4. The 2 is
    // both first and lowest, 8 is the highest and 4 the last, so only 3 goes. Column 12 appears
    // twice, and its two visits are not merged.
    const Case cases[] = {
        {"one point per column stays as it is",
         {{10.5f, 1}, {11.5f, 5}, {12.5f, 2}},
         {{10.5f, 1}, {11.5f, 5}, {12.5f, 2}}},
        {"first, lowest, highest, last of a column in their order",
         {{10.1f, 5}, {10.2f, 9}, {10.3f, 7}, {10.4f, 1}, {10.5f, 6}, {11.5f, 3}},
         {{10.1f, 5}, {10.2f, 9}, {10.4f, 1}, {10.5f, 6}, {11.5f, 3}}},
        {"a column that goes back: a line need not run left to right",
         {{12.5f, 1}, {10.5f, 2}, {10.6f, 8}, {10.7f, 3}, {10.8f, 4}, {12.5f, 0}},
         {{12.5f, 1}, {10.5f, 2}, {10.6f, 8}, {10.8f, 4}, {12.5f, 0}}},
        {"far beyond the left edge counts as one column",
         {{-5000, 3}, {-3000, 9}, {-2000, 1}, {-1000, 4}, {10.5f, 2}},
         {{-5000, 3}, {-3000, 9}, {-2000, 1}, {-1000, 4}, {10.5f, 2}}},
        {"…and keeps its extremes only",
         {{-5000, 3}, {-4000, 5}, {-3000, 9}, {-2500, 7}, {-2000, 1}, {-1000, 4}, {10.5f, 2}},
         {{-5000, 3}, {-3000, 9}, {-2000, 1}, {-1000, 4}, {10.5f, 2}}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<ImVec2> points = c.points;
        // The area is x 10 to 20, so the points at -5000 to -1000 all lie beyond its left edge.
        const std::size_t kept = reduce_to_columns(points, 10, 20);
        ASSERT_EQ(kept, c.expected.size()) << c.what;
        for (std::size_t i = 0; i < kept; ++i) {
            EXPECT_EQ(points[i].x, c.expected[i].x) << c.what << " " << i;
            EXPECT_EQ(points[i].y, c.expected[i].y) << c.what << " " << i;
        }
    }
}

// A series over time is reduced a column at a time; that must keep exactly the points, breaks,
// extent and ascent that taking every point on its own keeps, for every kind of storage (the
// queues and the vector are read in runs of 512 points) and wherever the columns fall.
TEST(UiLineReduction, ColumnsTakenWholeKeepWhatPointByPointKeeps) {
    constexpr std::size_t kN = 3000;
    // Scattered values from 0 to 9.99, which fit the transforms' y range of -1 to 11. Being
    // computed from the index, they need no stored state and are the same in each run.
    auto noise = [](std::size_t i) { return static_cast<double>((i * 7919 + 13) % 1000) * 0.01; };
    // Thirty points for each unit of x, so 3000 points reach from 0 to just under 100.
    auto rising = [](std::size_t i) { return static_cast<double>(i) / 30.0; };
    struct Case {
        const char* what;
        std::vector<PlotPoint> points;
    };
    auto line = [&](const char* what, auto x, auto y) {
        Case c{what, {}};
        for (std::size_t i = 0; i < kN; ++i) {
            c.points.push_back({x(i), y(i)});
        }
        return c;
    };
    // Takes its base case by value, so changing single points here leaves `noisy` intact for the
    // cases that follow.
    auto with = [](const char* what, Case c,
                   std::initializer_list<std::pair<std::size_t, PlotPoint>> changes) {
        c.what = what;
        for (const auto& [i, p] : changes) {
            c.points[i] = p;
        }
        return c;
    };
    const Case noisy = line("ascending, thirty points a column", rising, noise);
    // The cases aim at the places where taking a whole column at once could go wrong: ties for an
    // extreme, columns and runs that end at different points, x that stops ascending, and gaps or
    // infinities at the ends of a run.
    std::vector<Case> cases = {
        noisy,
        line("ties for the lowest and highest in every column", rising,
             [](std::size_t i) { return static_cast<double>((i * 7) % 3); }),
        line("signed zeros tie", rising,
             [](std::size_t i) { return i % 97 == 0  ? 1.0
                                        : i % 2 == 0 ? 0.0
                                                     : -0.0; }),
        line(
            "equal x on the columns' edges", [](std::size_t i) { return (i / 45) * 0.5; }, noise),
        line(
            "equal x across the runs of 512", [](std::size_t i) { return (i / 200) * 1.0; }, noise),
        line(
            "columns longer than a run of 512", [](std::size_t i) { return i / 600.0; }, noise),
        line(
            "thinning out: from hundreds of points a column to columns without one",
            [](std::size_t i) { return std::pow(static_cast<double>(i) / kN, 4) * 100; }, noise),
        line(
            "beyond the x range on both sides",
            [](std::size_t i) { return -60 + static_cast<double>(i) * 220 / kN; }, noise),
        line(
            "descending after ascending",
            [](std::size_t i) { return i < 1700 ? i / 30.0 : (3400 - i) / 30.0; }, noise),
        line(
            "descending", [](std::size_t i) { return 100 - i / 30.0; }, noise),
        line(
            "unsorted", [&](std::size_t i) { return noise(i * 31) * 10; }, noise),
        line(
            "one x", [](std::size_t) { return 50.0; }, noise),
        with("NaN x in the middle", noisy, {{700, {kNaN, 1}}}),
        with("NaN y in the middle", noisy, {{700, {1, kNaN}}, {701, {1, kNaN}}}),
        with("NaN x at both ends", noisy, {{0, {kNaN, 5}}, {kN - 1, {kNaN, 5}}}),
        with("NaN y at both ends", noisy, {{0, {0, kNaN}}, {kN - 1, {100, kNaN}}}),
        with("NaN around the runs of 512", noisy,
             {{511, {511 / 30.0, kNaN}}, {512, {512 / 30.0, kNaN}}, {1024, {kNaN, 3}}}),
        with("infinite x at both ends and in the middle", noisy,
             {{0, {-kInf, 5}}, {1200, {kInf, 5}}, {kN - 1, {kInf, 5}}}),
        with("infinite y at both ends and in the middle", noisy,
             {{0, {0, -kInf}}, {1300, {1300 / 30.0, kInf}}, {kN - 1, {100, -kInf}}}),
        with("x dips within a column", noisy, {{1500, {1501 / 30.0, 1}}, {1501, {1500 / 30.0, 2}}}),
        with("x dips across a column's edge", noisy, {{1799, {60.0, 3}}, {1800, {1799 / 30.0, 4}}}),
    };
    // Column edges on whole x, and edges anywhere.
    const plot_detail::Transform transforms[] = {
        {{0, 100, -1, 11}, {0, 0}, {100, 50}},
        {{-7.3, 93.1, -1, 11}, {12.4f, 3}, {149.9f, 80}},
    };
    // Comparing bits is stricter than ==: it tells 0.0 from -0.0, which the case of tied signed
    // zeros needs, and it lets one NaN match another with the same pattern, which a break in the
    // path needs.
    auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    enum class Storage { Points, Queues, Arrays };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::deque<double> qx, qy;
        for (int i = 0; i < 77; ++i) {
            qy.push_back(-1);  // taken off the front again: y's blocks start elsewhere than x's
        }
        for (const PlotPoint& p : c.points) {
            qx.push_back(p.x);
            qy.push_back(p.y);
        }
        // Erasing the placeholders brings the two queues back into step: qy[i] again belongs to
        // qx[i], though the values now begin at another place within their storage.
        qy.erase(qy.begin(), qy.begin() + 77);
        const std::vector<double> xs(qx.begin(), qx.end()), ys(qy.begin(), qy.end());
        for (const Storage storage : {Storage::Points, Storage::Queues, Storage::Arrays}) {
            SCOPED_TRACE(static_cast<int>(storage));
            // Starts with the points and then clears them for the other two kinds of storage, so a
            // line has one source of data at a time.
            Line l = line_of(c.points);
            if (storage == Storage::Queues) {
                l.points.clear();
                l.series = {&qx, &qy};
            } else if (storage == Storage::Arrays) {
                l.points.clear();
                l.arrays = ArraySeries{xs, ys};
            }
            const plot_detail::PointReader reader(l);
            for (const plot_detail::Transform& t : transforms) {
                SCOPED_TRACE(t.min.x);
                // Both functions read through the same reader and transform, so a difference can
                // come only from how they reduce. The point-by-point version is the simpler one
                // and serves as the reference.
                const plot_detail::ReducedLine fast = plot_detail::reduce_line(reader, t, true);
                const plot_detail::ReducedLine slow =
                    plot_detail::reduce_line_point_by_point(reader, t);
                EXPECT_EQ(fast.ascending, slow.ascending);
                EXPECT_EQ(bits(fast.extent.x0), bits(slow.extent.x0));
                EXPECT_EQ(bits(fast.extent.x1), bits(slow.extent.x1));
                EXPECT_EQ(bits(fast.extent.y0), bits(slow.extent.y0));
                EXPECT_EQ(bits(fast.extent.y1), bits(slow.extent.y1));
                // Ends the case when the counts differ, before the loop uses one count to index
                // both lists.
                ASSERT_EQ(fast.kept.size(), slow.kept.size());
                for (std::size_t i = 0; i < slow.kept.size(); ++i) {
                    ASSERT_EQ(bits(fast.kept[i].x), bits(slow.kept[i].x)) << i;
                    ASSERT_EQ(bits(fast.kept[i].y), bits(slow.kept[i].y)) << i;
                }
            }
        }
    }
}

// The rows that triangles in colour `color` cover in each pixel column of `area` (a pixel counts
// when the interpolated alpha at its centre is at least half), as ImGui would rasterise them.
struct Ink {
    // Indexed from the left edge of the area, whereas the rows stored are absolute screen rows.
    std::vector<int> low, high;  // per column; -1 where nothing is inked
    int triangles = 0;
};
// Walks the commands from `first_cmd` on, tests the pixel centres in each triangle's bounding box
// and widens the column's range for those that are inked. A triangle counts only if all three
// corners have the wanted colour, alpha aside.
Ink rasterise(const ImDrawList& dl, int first_cmd, ImVec4 area, ImU32 color) {
    const int columns = static_cast<int>(area.z - area.x);
    Ink ink{std::vector<int>(columns, -1), std::vector<int>(columns, -1), 0};
    for (int c = first_cmd; c < dl.CmdBuffer.Size; ++c) {
        const ImDrawCmd& cmd = dl.CmdBuffer[c];
        for (unsigned e = 0; e + 2 < cmd.ElemCount; e += 3) {
            ImDrawVert v[3];
            bool ours = true;
            for (int k = 0; k < 3; ++k) {
                v[k] = dl.VtxBuffer[cmd.VtxOffset + dl.IdxBuffer[cmd.IdxOffset + e + k]];
                ours = ours && (v[k].col & ~IM_COL32_A_MASK) == (color & ~IM_COL32_A_MASK);
            }
            if (!ours) {
                continue;
            }
            // Counted before the area test, so triangles without area are included: the number
            // measures how much was sent for drawing, not what can be seen.
            ++ink.triangles;
            // Twice the signed area, from a cross product. It divides the weights below, so a
            // triangle that is practically a line is skipped to avoid dividing by almost zero.
            const float area2 = (v[1].pos.x - v[0].pos.x) * (v[2].pos.y - v[0].pos.y) -
                                (v[2].pos.x - v[0].pos.x) * (v[1].pos.y - v[0].pos.y);
            if (std::abs(area2) < 1e-9f) {
                continue;
            }
            // Columns are clamped to the area so that they can index the lists. Rows are clamped
            // in the loop below.
            const int x0 = std::max(
                0, static_cast<int>(
                       std::floor(std::min({v[0].pos.x, v[1].pos.x, v[2].pos.x}) - area.x)));
            const int x1 = std::min(columns - 1,
                                    static_cast<int>(std::ceil(
                                        std::max({v[0].pos.x, v[1].pos.x, v[2].pos.x}) - area.x)));
            const int y0 =
                static_cast<int>(std::floor(std::min({v[0].pos.y, v[1].pos.y, v[2].pos.y})));
            const int y1 =
                static_cast<int>(std::ceil(std::max({v[0].pos.y, v[1].pos.y, v[2].pos.y})));
            for (int x = x0; x <= x1; ++x) {
                for (int y = std::max(y0, static_cast<int>(area.y));
                     y <= std::min(y1, static_cast<int>(area.w) - 1); ++y) {
                    const float px = area.x + x + 0.5f, py = y + 0.5f;
                    // Weights of the corners at the pixel's centre. For the corners (0,0), (4,0)
                    // and (0,4) the divisor is 16, and the centre (0.5, 0.5) gets w1 = w2 = 2/16 =
                    // 0.125 and w0 = 0.75. Dividing by the signed area makes the weights positive
                    // inside for either winding.
                    const float w1 = ((px - v[0].pos.x) * (v[2].pos.y - v[0].pos.y) -
                                      (v[2].pos.x - v[0].pos.x) * (py - v[0].pos.y)) /
                                     area2;
                    const float w2 = ((v[1].pos.x - v[0].pos.x) * (py - v[0].pos.y) -
                                      (px - v[0].pos.x) * (v[1].pos.y - v[0].pos.y)) /
                                     area2;
                    const float w0 = 1 - w1 - w2;
                    if (w0 < 0 || w1 < 0 || w2 < 0) {
                        continue;
                    }
                    const float alpha =
                        (w0 * (v[0].col >> IM_COL32_A_SHIFT) + w1 * (v[1].col >> IM_COL32_A_SHIFT) +
                         w2 * (v[2].col >> IM_COL32_A_SHIFT)) /
                        255.0f;
                    // On a smoothed edge alpha falls from the line's value to 0, so this keeps the
                    // inner half of the edge and drops the outer one.
                    if (alpha < 0.5f) {
                        continue;
                    }
                    // The -1 of an empty column has to be replaced, not compared, or it would
                    // remain the minimum. For the maximum below it does no harm.
                    ink.low[x] = ink.low[x] < 0 ? y : std::min(ink.low[x], y);
                    ink.high[x] = std::max(ink.high[x], y);
                }
            }
        }
    }
    return ink;
}

TEST(UiLineReduction, ALongLineDrawnReducedInksWhatTheFullLineInks) {
    static constexpr Color kLine = rgb(201, 13, 77);
    const std::vector<PlotPoint> samples = long_line(50000);
    struct Drawn {
        Ink ink;
        PlotResponse response;
        std::string hovered;
    };
    // Draws the same samples in a driver of its own each time, so no state carries over from one
    // drawing to the next. With a pointer given, the mouse moves there last and the result
    // describes the hovered plot.
    auto draw = [&](bool reduce, std::optional<ImVec2> pointer) {
        Drawn d;
        UiDriver ui([&] {
            Panel panel = Panel::central();
            ImDrawList* dl = ImGui::GetWindowDrawList();
            // The plot may continue the command that is open already, so the scan starts with that
            // one. The clamp to 0 further down covers a list that has no command yet.
            const int first = dl->CmdBuffer.Size - 1;
            PlotOptions options;
            options.size = {1000, 500};
            d.response = plot("plot", options, [&](PlotUi& p) {
                p.line({.name = "Avg Value - Range 1",
                        .color = kLine,
                        .width = 2.0f,
                        .points = samples});
            });
            const ImVec4 area(d.response.area_min.x, d.response.area_min.y, d.response.area_max.x,
                              d.response.area_max.y);
            d.ink = rasterise(*dl, std::max(first, 0), area, kLine.to_u32());
            d.hovered = d.response.hovered_item;
        });
        ImGuiContext* before = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(ui.context());
        // Has to come before the first frame, with the driver's context current, so that all
        // frames of this drawing are made the same way.
        set_line_reduction(reduce);
        ImGui::SetCurrentContext(before);
        ui.run_frames(3);
        if (pointer) {
            ui.move_mouse(*pointer);
        }
        return d;
    };
    const Drawn full = draw(false, std::nullopt);
    const Drawn reduced = draw(true, std::nullopt);
    EXPECT_LT(reduced.ink.triangles * 5, full.ink.triangles) << "far fewer triangles";
    // The automatic bounds come from every sample, the spikes included.
    EXPECT_EQ(reduced.response.bounds, full.response.bounds);
    // The samples reach from 1000 to 64000, a span of 63000. With a margin of 3150 the bounds
    // become -2150 and 67150, so these two checks hold only if both kinds of spike were counted.
    EXPECT_GT(full.response.bounds.y_max, 64000);
    EXPECT_LT(full.response.bounds.y_min, 1000);
    ASSERT_EQ(reduced.ink.low.size(), full.ink.low.size());
    // A stroke 2 pixels wide reaches into the neighbouring columns, where the points the
    // reduction left out may have inked a pixel the kept ones do not: every column's inked rows
    // must lie within the other drawing's rows of that column and its two neighbours.
    auto within_neighbours = [](const Ink& a, const Ink& b, const char* what) {
        // Returns how many columns of `a` have ink, so the caller can also make sure that there
        // was something to compare.
        const int n = static_cast<int>(a.low.size());
        int inked = 0;
        for (int x = 0; x < n; ++x) {
            if (a.low[x] < 0) {
                continue;
            }
            ++inked;
            // If `b` has no ink in any of the three columns, `low` stays at INT_MAX and the first
            // check below fails, so a gap in the other drawing is reported and not skipped.
            int low = INT_MAX, high = -1;
            for (int k = std::max(0, x - 1); k <= std::min(n - 1, x + 1); ++k) {
                if (b.low[k] >= 0) {
                    low = std::min(low, b.low[k]), high = std::max(high, b.high[k]);
                }
            }
            // ...give or take the corners of a segment's square end.
            EXPECT_GE(a.low[x], low - 2) << what << " column " << x;
            EXPECT_LE(a.high[x], high + 2) << what << " column " << x;
        }
        return inked;
    };
    // Checked both ways round: the first direction finds ink that the reduction lost, the second
    // ink that it invented. More than 800 inked columns rule out passing with nearly empty
    // drawings.
    EXPECT_GT(within_neighbours(full.ink, reduced.ink, "full in reduced"), 800);
    EXPECT_GT(within_neighbours(reduced.ink, full.ink, "reduced in full"), 800);
    // The one-sample spikes are inked by both, each in its own column.
    const auto spike_column = [&](std::size_t i, double y) {
        // Places a sample by the bounds of the full drawing. The column counts from the left of
        // the area, the row from the top of the screen, matching how Ink stores them.
        const PlotBounds& b = full.response.bounds;
        const float w = full.response.area_max.x - full.response.area_min.x;
        const float h = full.response.area_max.y - full.response.area_min.y;
        return std::pair{static_cast<int>((samples[i].x - b.x_min) / (b.x_max - b.x_min) * w),
                         static_cast<int>(full.response.area_min.y + h -
                                          (y - b.y_min) / (b.y_max - b.y_min) * h)};
    };
    for (std::size_t i : {std::size_t{50000 / 7}, std::size_t{50000 / 3}}) {
        const auto [column, row] = spike_column(i, 64000);
        for (const Ink* ink : {&full.ink, &reduced.ink}) {
            int top = INT_MAX;
            // Three columns are searched because a stroke 2 pixels wide may put its highest ink
            // beside the column its centre falls in.
            for (int k = column - 1; k <= column + 1; ++k) {
                if (ink->low[k] >= 0) {
                    top = std::min(top, ink->low[k]);
                }
            }
            EXPECT_LE(std::abs(top - row), 2) << "spike " << i;
        }
    }

    // The hover label finds the spike at 64000 by its true sample.
    const PlotBounds b = full.response.bounds;
    const ImVec2 lo = full.response.area_min, hi = full.response.area_max;
    const double spike_x = samples[50000 / 7].x;
    // Points at y = 63500 on the spike's x, a few pixels below its tip. The walk itself never
    // rises above 55000, so only the spike's own segments are near enough to give the line's name.
    const ImVec2 at(
        lo.x + static_cast<float>((spike_x - b.x_min) / (b.x_max - b.x_min)) * (hi.x - lo.x),
        hi.y - static_cast<float>((63500 - b.y_min) / (b.y_max - b.y_min)) * (hi.y - lo.y));
    EXPECT_EQ(draw(true, at).hovered, "Avg Value - Range 1");
}

// A dotted line over many noisy points puts its dots along the reduced path: far fewer dots
// than along every zigzag of the full line, and each of them on the line as the full solid line
// covers it in its pixel column.
TEST(UiLineReduction, ALongDottedLineSpacesItsDotsAlongTheReducedPath) {
    static constexpr Color kDots = rgb(13, 201, 77);
    // A slow wave with noise of ±500 around it, a hundred samples to a pixel column.
    std::vector<PlotPoint> samples(100000);
    unsigned seed = 777;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        const double x = static_cast<double>(i);
        // The wave runs through about three periods between 20000 and 40000. The remainder of 0 to
        // 1000 less 500 gives the noise, small against the wave but enough to make the full path
        // zigzag within each column.
        samples[i] = {x, 30000 + 10000 * std::sin(x * 0.0002) +
                             static_cast<double>((seed >> 16) % 1001) - 500.0};
    }
    struct Drawn {
        std::vector<ImVec2> dots;  // vertices of the dots
        PlotResponse response;
    };
    auto draw = [&](bool reduce) {
        Drawn d;
        UiDriver ui([&] {
            Panel panel = Panel::central();
            ImDrawList* dl = ImGui::GetWindowDrawList();
            const int first = dl->VtxBuffer.Size;
            PlotOptions options;
            options.size = {1000, 500};
            d.response = plot("plot", options, [&](PlotUi& p) {
                p.line({.name = "Shifted Up",
                        .color = kDots,
                        .width = 0.7f,
                        .style = LineStyle::Dotted,
                        .dot_spacing = 10,
                        .points = samples});
            });
            // Collected anew in each frame, so the counts compared below are those of one frame
            // and not of three.
            d.dots.clear();
            for (int i = first; i < dl->VtxBuffer.Size; ++i) {
                if ((dl->VtxBuffer[i].col & ~IM_COL32_A_MASK) ==
                    (kDots.to_u32() & ~IM_COL32_A_MASK)) {
                    d.dots.push_back(dl->VtxBuffer[i].pos);
                }
            }
        });
        ImGuiContext* before = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(ui.context());
        set_line_reduction(reduce);
        ImGui::SetCurrentContext(before);
        ui.run_frames(3);
        return d;
    };
    const Drawn full = draw(false);
    const Drawn reduced = draw(true);
    ASSERT_FALSE(reduced.dots.empty());
    // Both drawings use a spacing of 10, so the number of dots follows the length of the path. The
    // full path goes through every zigzag of the noise and is many times longer.
    EXPECT_LT(reduced.dots.size() * 5, full.dots.size()) << "far fewer dots";

    const PlotBounds& b = reduced.response.bounds;
    const ImVec2 lo = reduced.response.area_min, hi = reduced.response.area_max;
    std::vector<ImVec2> path;
    for (const PlotPoint& p : samples) {
        // The full path as the plot would place it, worked out from the reported bounds and area.
        // It serves as the reference for where a dot may be.
        path.push_back(
            {lo.x + static_cast<float>((p.x - b.x_min) / (b.x_max - b.x_min)) * (hi.x - lo.x),
             hi.y - static_cast<float>((p.y - b.y_min) / (b.y_max - b.y_min)) * (hi.y - lo.y)});
    }
    const int columns = static_cast<int>(hi.x - lo.x);
    const auto extremes = column_extremes(path, lo.x, columns);
    for (const ImVec2& v : reduced.dots) {
        // A dot's vertices, its smoothed edge included, lie within a pixel and a half of its
        // centre.
        const int c = static_cast<int>(v.x - lo.x);
        // `high` starts as the negative of infinity, so the first column taken replaces both
        // values.
        float low = std::numeric_limits<float>::infinity(), high = -low;
        // A vertex can lie up to a pixel and a half from its dot's centre, so the centre may
        // belong to a column one or two away. All of those are allowed, within the columns that
        // exist.
        for (int k = std::max(0, c - 2); k <= std::min(columns - 1, c + 2); ++k) {
            low = std::min(low, extremes[k].first);
            high = std::max(high, extremes[k].second);
        }
        ASSERT_GE(v.y, low - 1.5f) << v.x;
        ASSERT_LE(v.y, high + 1.5f) << v.x;
    }
}

// A line read from the caller's queues (a band's times and values) or from two arrays (a loaded
// file's rows) is the line of those pairs: the same bounds, the same drawing, the same hover
// label, and the same count, ends and path in the item log, which holds no reference to the
// queues or arrays. A long line is read in runs of the queues: breaks
// and spikes on and around a run's edges, and two queues whose storage blocks do not line up,
// draw what the pairs draw. A line whose x falls (a spectrum against wavenumbers) is found by
// the hover label as well.
TEST(UiPlotItems, ALineFromTwoQueuesOrTwoArraysIsTheLineOfTheirPairs) {
    struct Case {
        const char* what;
        std::deque<double> x, y;
    };
    // The short case has a seventh y of 99 without an x. Reading it would lift the upper bound far
    // beyond 42, the value that 0 to 40 gives with its margin.
    Case cases[] = {
        {"short", {0, 1, 2, 3, 4, 5}, {10, 30, 20, kNaN, 40, 0, 99}},  // one more y: left out
        {"long", {}, {}},
        {"long with x falling", {}, {}},
    };
    for (Case* c : {&cases[1], &cases[2]}) {
        const bool falling = c == &cases[2];
        for (int i = 0; i < 77; ++i) {
            c->y.push_back(-1);  // taken off the front again: y's blocks start elsewhere than x's
        }
        for (std::size_t i = 0; i < 20000; ++i) {
            // The falling case runs from 20000 down to 1, so its first point lies at the right end
            // of the plot. The first y is 10 and the others start at 20, which leaves that first
            // point well apart for the hover check.
            c->x.push_back(falling ? 20000.0 - static_cast<double>(i) : static_cast<double>(i));
            c->y.push_back(i == 0 ? 10 : 20 + static_cast<double>((i * 7919) % 1000) * 0.02);
        }
        for (int i = 0; i < 77; ++i) {
            c->y.pop_front();
        }
        // Runs are 512 points long, so 511 and 512 are the last point of one run and the first of
        // the next, and 1023 and 4096 lie at such edges too. The spikes that follow sit beside
        // these gaps and at the very end of the line.
        for (std::size_t i : {511, 512, 1023, 4096, 4097}) {
            c->y[i] = kNaN;
        }
        for (std::size_t i : {510, 513, 1024, 7777, 19999}) {
            c->y[i] = 40;
        }
        // Here too one y more than there are x values, so the surplus is tested on long lines as
        // well.
        c->y.push_back(99);
    }
    enum class Storage { Points, Queues, Arrays };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<PlotPoint> pairs;
        // The pairs end with x, the shorter of the two, which is the length the queues and arrays
        // have to be cut to.
        for (std::size_t i = 0; i < c.x.size(); ++i) {
            pairs.push_back({c.x[i], c.y[i]});
        }
        const std::vector<double> xs(c.x.begin(), c.x.end()), ys(c.y.begin(), c.y.end());
        struct Drawn {
            PlotResponse response;
            std::vector<ImDrawVert> vertices;
            std::shared_ptr<const PlotRecord> items;
        };
        // Each kind of storage is drawn in a new driver with the same options, name and colour, so
        // the results differ only if the reading does.
        auto draw = [&](Storage storage) {
            Drawn d;
            UiDriver ui([&] {
                Panel panel = Panel::central();
                ImDrawList* dl = ImGui::GetWindowDrawList();
                const int first = dl->VtxBuffer.Size;
                Line line{.name = "Avg Value - Range 1", .color = rgb(239, 121, 138), .width = 2};
                if (storage == Storage::Queues) {
                    line.series = {&c.x, &c.y};
                } else if (storage == Storage::Arrays) {
                    line.arrays = ArraySeries{xs, ys};
                } else {
                    line.points = pairs;
                }
                d.response = plot("plot", {}, [&](PlotUi& p) { p.line(line); });
                d.vertices.assign(dl->VtxBuffer.Data + first,
                                  dl->VtxBuffer.Data + dl->VtxBuffer.Size);
            });
            ui.run_frames(2);
            // Near the first point, (x[0], 10).
            const PlotBounds b = d.response.bounds;
            const ImVec2 lo = d.response.area_min, hi = d.response.area_max;
            // Aims two pixels inward from the first point: to the left if x falls, because the
            // point is then at the right end, and otherwise to the right.
            ui.move_mouse(
                {lo.x +
                     static_cast<float>((c.x[0] - b.x_min) / (b.x_max - b.x_min)) * (hi.x - lo.x) +
                     (c.x.size() > 1 && c.x[1] < c.x[0] ? -2.0f : 2.0f),
                 hi.y - static_cast<float>((10 - b.y_min) / (b.y_max - b.y_min)) * (hi.y - lo.y)});
            // The shared pointer keeps the record alive after the driver that made it is gone,
            // which happens when this function returns.
            d.items = ui.find("plot")->plot;
            return d;
        };
        const Drawn from_points = draw(Storage::Points);
        for (const Storage storage : {Storage::Queues, Storage::Arrays}) {
            SCOPED_TRACE(storage == Storage::Queues ? "queues" : "arrays");
            const Drawn from_series = draw(storage);
            EXPECT_EQ(from_series.response.bounds, from_points.response.bounds);
            EXPECT_GT(from_series.response.bounds.y_max, 40) << "the spikes are in the bounds";
            EXPECT_EQ(from_series.response.hovered_item, "Avg Value - Range 1");
            EXPECT_EQ(from_points.response.hovered_item, "Avg Value - Range 1");
            ASSERT_EQ(from_series.vertices.size(), from_points.vertices.size());
            for (std::size_t i = 0; i < from_points.vertices.size(); ++i) {
                ASSERT_EQ(from_series.vertices[i].pos.x, from_points.vertices[i].pos.x) << i;
                ASSERT_EQ(from_series.vertices[i].pos.y, from_points.vertices[i].pos.y) << i;
            }
            ASSERT_EQ(from_series.items->lines.size(), 1u);
            const LoggedLine& logged = from_series.items->lines[0];
            const LoggedLine& own = from_points.items->lines[0];
            // The record can outlive the caller's data, so it must hold neither the queue pointers
            // nor the arrays. Points that the line owns itself may stay in it, as the check on
            // `own` expects.
            EXPECT_EQ(logged.line.series.x, nullptr);
            EXPECT_FALSE(logged.line.arrays.has_value());
            EXPECT_TRUE(logged.line.points.empty()) << "no copy of the caller's points";
            EXPECT_EQ(own.line.points.size(), pairs.size()) << "the line's own points are kept";
            for (const LoggedLine* l : {&logged, &own}) {
                EXPECT_EQ(l->count, pairs.size());
                EXPECT_EQ(l->first, pairs.front());
                EXPECT_EQ(l->last, pairs.back());
            }
            // The path drawn: the same as the pairs', broken where a pair is not finite, and
            // every point of it one of the pairs where the plot put them.
            ASSERT_EQ(logged.path.size(), own.path.size());
            for (std::size_t i = 0; i < own.path.size(); ++i) {
                // An ImVec2 is two floats, so its bits fit into one 64-bit number. Comparing that
                // covers both coordinates at once and also matches the NaN points that mark
                // breaks.
                ASSERT_EQ(std::bit_cast<std::uint64_t>(logged.path[i]),
                          std::bit_cast<std::uint64_t>(own.path[i]))
                    << i;
            }
            EXPECT_TRUE(std::any_of(logged.path.begin(), logged.path.end(),
                                    [](ImVec2 p) { return std::isnan(p.x); }));
            std::vector<std::uint64_t> placed;
            for (const PlotPoint& p : pairs) {
                placed.push_back(std::bit_cast<std::uint64_t>(from_series.items->to_screen(p)));
            }
            // Sorted so that each drawn point can be looked up by binary search; comparing each
            // with all 20000 pairs would be much slower. The order of the bit patterns means
            // nothing, it only has to be the same for both.
            std::sort(placed.begin(), placed.end());
            for (const ImVec2& p : logged.path) {
                if (!std::isnan(p.x)) {
                    ASSERT_TRUE(std::binary_search(placed.begin(), placed.end(),
                                                   std::bit_cast<std::uint64_t>(p)))
                        << p.x << ", " << p.y;
                }
            }
        }
    }
}

// A key promises that a line has the points it had under that key; the widget takes it at its
// word and keeps the screen path while the bounds and the area stay, so a line whose points are
// changed under the same key still shows the old ones. Other bounds, another area, another key
// or no key read the points again.
TEST(UiPlotItems, ALineWithAKeyKeepsItsPathWhileTheBoundsAndTheAreaStay) {
    static constexpr Color kLine = rgb(201, 13, 77);
    const std::vector<PlotPoint> low = {{0, 2}, {10, 2}}, high = {{0, 8}, {10, 8}};
    struct Step {
        const char* what;
        // A key of 0 means that the line has no key and is read in each frame.
        std::uint64_t key;
        const std::vector<PlotPoint>* points;
        PlotBounds bounds;
        ImVec2 size;
        double shown;  // the y the line is drawn at
    };
    const PlotBounds a{0, 10, 0, 10}, b{0, 10, 0, 20};
    const ImVec2 big{800, 600}, small{500, 300};
    // Follow one key to see the rule: step two hands over the points at 8 under key 7, but the
    // path at 2 stays. Step three changes the bounds, so the points are read and 8 appears. Step
    // four passes the points at 2 again under the same key and bounds, and 8 remains.
    const Step steps[] = {
        {"first frame", 7, &low, a, big, 2},
        {"same key, points changed: kept", 7, &high, a, big, 2},
        {"other bounds: read", 7, &high, b, big, 8},
        {"same key again: kept", 7, &low, b, big, 8},
        {"another key: read", 8, &low, b, big, 2},
        {"same key, points changed: kept", 8, &high, b, big, 2},
        {"another area: read", 8, &high, b, small, 8},
        {"no key: read", 0, &low, b, small, 2},
        {"no key: read again", 0, &high, b, small, 8},
    };
    // The frame callback reads whatever step this points to, so one driver goes through all steps
    // and what it kept from the step before is still there.
    const Step* step = &steps[0];
    PlotResponse response;
    std::vector<ImVec2> drawn;
    UiDriver ui([&] {
        Panel panel = Panel::central();
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const int first = dl->VtxBuffer.Size;
        PlotOptions options;
        options.size = step->size;
        options.navigation = Navigation::none();
        options.min_y_axis_width = 80;  // wider than any tick label: the area stays put
        response = plot("plot", options, [&](PlotUi& p) {
            p.set_bounds(step->bounds);
            p.line({.color = kLine, .width = 1, .points = *step->points, .points_key = step->key});
        });
        drawn.clear();
        for (int i = first; i < dl->VtxBuffer.Size; ++i) {
            if ((dl->VtxBuffer[i].col & ~IM_COL32_A_MASK) == (kLine.to_u32() & ~IM_COL32_A_MASK)) {
                drawn.push_back(dl->VtxBuffer[i].pos);
            }
        }
    });
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Must be worked out before `step` moves on, since it compares the new size with that of
        // the step before.
        const bool resized = &s == &steps[0] || s.size.x != step->size.x;
        step = &s;
        // Twice for a new size: its first frame lays the window out anew.
        ui.run_frames(resized ? 2 : 1);
        ASSERT_FALSE(drawn.empty());
        const float h = response.area_max.y - response.area_min.y;
        // The height follows from the value and the step's bounds: 8 within 0 to 20 lies 40 % of
        // the way up, and 2 within 0 to 10 lies 20 % up. Old and new points are therefore many
        // pixels apart, far more than the 2 allowed for the stroke.
        const float expected =
            response.area_max.y -
            static_cast<float>((s.shown - s.bounds.y_min) / (s.bounds.y_max - s.bounds.y_min)) * h;
        for (const ImVec2& v : drawn) {
            EXPECT_NEAR(v.y, expected, 2.0f);
        }
    }
}

// A key made from the points must change with any one coordinate, in each of the hash's lanes
// and in the odd point left after them, and with the number of points: a key that stayed would
// keep a stale path on the screen.
TEST(UiPlotItems, AContentKeyChangesWithEveryCoordinateAndTheCount) {
    // Five points, an odd number, so one is left over when the hash takes them in pairs.
    const std::vector<PlotPoint> points = {{1, 10}, {2, 20}, {3, 30}, {4, 40}, {5, 50}};
    const std::uint64_t key = points_content_key(points);
    // Must not be 0, because that value means "no key" and would have the line read again in each
    // frame. The same holds for an empty list.
    EXPECT_NE(key, 0u);
    // A copy lies at another address, so an equal key shows that the values were hashed and not
    // the pointer.
    EXPECT_EQ(points_content_key(std::vector<PlotPoint>(points)), key) << "the same values";
    EXPECT_NE(points_content_key({}), 0u);
    for (std::size_t i = 0; i < points.size(); ++i) {
        for (const bool y : {false, true}) {
            std::vector<PlotPoint> changed = points;
            double& v = y ? changed[i].y : changed[i].x;
            // Moves to the next double, the smallest change there is: 1 becomes 1 + 2^-52. A key
            // that rounded its input or used only the upper bits would miss it.
            v = std::nextafter(v, kInf);
            EXPECT_NE(points_content_key(changed), key) << "point " << i << (y ? " y" : " x");
        }
    }
    // One and two default points hold the same values over and over, so only the count can tell
    // them apart.
    const std::vector<PlotPoint> origin(1), origins(2);
    EXPECT_NE(points_content_key(origin), points_content_key(origins));
    EXPECT_NE(points_content_key(origin), points_content_key({}));
}

TEST(UiPlotItems, TheItemLogCarriesWhatTheBuildFunctionAdded) {
    PlotRig rig;
    rig.build = [](PlotUi& p) {
        p.line(line_of({{0, 1}, {2, 3}}, "Live"));
        p.hline("Mean Value", 5, rgb(255, 203, 64), 1.5f);
        p.vline("", 1, rgb(160, 160, 160), 0.7f);
        p.polygon({.corners = {{0, 0}, {1, 0}, {1, 1}}, .fill = rgb(1, 2, 3)});
        p.text({1, 1}, "x = 1");
    };
    rig.ui.run_frames(2);
    const ItemRecord* record = rig.ui.find("plot");
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->plot, nullptr);
    const PlotRecord& items = *record->plot;
    EXPECT_EQ(items.bounds, rig.response.bounds);
    EXPECT_EQ(items.area_min.x, rig.response.area_min.x);
    EXPECT_EQ(items.area_min.y, rig.response.area_min.y);
    EXPECT_EQ(items.area_max.x, rig.response.area_max.x);
    EXPECT_EQ(items.area_max.y, rig.response.area_max.y);
    ASSERT_EQ(items.lines.size(), 1u);
    const LoggedLine& live = items.lines[0];
    EXPECT_EQ(live.line.name, "Live");
    EXPECT_EQ(live.line.points, (std::vector<PlotPoint>{{0, 1}, {2, 3}}));
    EXPECT_EQ(live.count, 2u);
    EXPECT_EQ(live.first, (PlotPoint{0, 1}));
    EXPECT_EQ(live.last, (PlotPoint{2, 3}));
    // Two points are too few to reduce, so the path must have one screen position for each of
    // them, in their order.
    ASSERT_EQ(live.path.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        // The record's own conversion must give exactly the position that was drawn, so that other
        // tests can use to_screen() to find where a value is.
        const ImVec2 at = items.to_screen(live.line.points[i]);
        EXPECT_EQ(live.path[i].x, at.x);
        EXPECT_EQ(live.path[i].y, at.y);
    }
    // Horizontal and vertical lines share one list in the order they were added, and the
    // `vertical` flag tells which value axis each belongs to.
    ASSERT_EQ(items.rules.size(), 2u);
    EXPECT_EQ(items.rules[0].name, "Mean Value");
    EXPECT_EQ(items.rules[0].value, 5);
    EXPECT_FALSE(items.rules[0].vertical);
    EXPECT_TRUE(items.rules[1].vertical);
    ASSERT_EQ(items.polygons.size(), 1u);
    EXPECT_EQ(items.polygons[0].fill, rgb(1, 2, 3));
    ASSERT_EQ(items.texts.size(), 1u);
    EXPECT_EQ(items.texts[0].text, "x = 1");
}

// The item log records every frame of every plot while tests run; a line over a loaded file's
// rows must not cost a copy of their millions of values there. Its record keeps the count, the
// ends and the drawn path, a few points per pixel column, and no way back to the arrays.
TEST(UiPlotItems, TheItemLogHoldsNoCopyOfALongLinesArrays) {
    // A million values in each array, so a copy in the log would be 16 MB for each frame recorded.
    constexpr std::size_t kCount = 1'000'000;
    std::vector<double> xs(kCount), ys(kCount);
    for (std::size_t i = 0; i < kCount; ++i) {
        xs[i] = static_cast<double>(i) * 0.001;
        ys[i] = std::sin(static_cast<double>(i) * 0.0001) + static_cast<double>(i % 7) * 0.01;
    }
    PlotRig rig;
    rig.build = [&](PlotUi& p) {
        p.line({.name = "Trace 1",
                .color = rgb(13, 59, 102),
                .width = 1.5f,
                .arrays = ArraySeries{xs, ys},
                .points_key = 1});
    };
    rig.ui.run_frames(2);
    const ItemRecord* record = rig.ui.find("plot");
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->plot, nullptr);
    ASSERT_EQ(record->plot->lines.size(), 1u);
    const LoggedLine& logged = record->plot->lines[0];
    EXPECT_EQ(logged.line.name, "Trace 1");
    EXPECT_EQ(logged.count, kCount);
    EXPECT_EQ(logged.first, (PlotPoint{xs.front(), ys.front()}));
    EXPECT_EQ(logged.last, (PlotPoint{xs.back(), ys.back()}));
    EXPECT_TRUE(logged.line.points.empty());
    EXPECT_FALSE(logged.line.arrays.has_value());
    const float width = rig.response.area_max.x - rig.response.area_min.x;
    ASSERT_FALSE(logged.path.empty());
    // Four points a column are allowed over the width of the area and 16 columns more. For an area
    // 1200 pixels wide that is 4864 points, against the million read.
    EXPECT_LE(static_cast<float>(logged.path.size()), 4 * (width + 16));
    // The line's ends are kept exactly by the reduction, so the path must start and stop at the
    // screen positions of the first and last value.
    const ImVec2 first = record->plot->to_screen(*logged.first);
    const ImVec2 last = record->plot->to_screen(*logged.last);
    EXPECT_EQ(logged.path.front().x, first.x);
    EXPECT_EQ(logged.path.front().y, first.y);
    EXPECT_EQ(logged.path.back().x, last.x);
    EXPECT_EQ(logged.path.back().y, last.y);
}

// What ImGui draws for a draw list's commands: each index resolved through its command's vertex
// offset, so that lists split into commands at other places compare equal.
std::vector<ImDrawVert> drawn_vertices(const ImDrawList& dl) {
    // One entry for each index, not for each vertex: a corner shared by two triangles appears
    // twice, and a segment drawn as two triangles gives six entries.
    std::vector<ImDrawVert> out;
    for (const ImDrawCmd& cmd : dl.CmdBuffer) {
        for (unsigned int i = cmd.IdxOffset; i < cmd.IdxOffset + cmd.ElemCount; ++i) {
            const unsigned int v = cmd.VtxOffset + dl.IdxBuffer[static_cast<int>(i)];
            // Reports the failure and returns what was gathered so far. Reading on would go past
            // the end of the vertex buffer.
            if (v >= static_cast<unsigned int>(dl.VtxBuffer.Size)) {
                ADD_FAILURE() << "index " << i << " beyond the vertices";
                return out;
            }
            out.push_back(dl.VtxBuffer[static_cast<int>(v)]);
        }
    }
    return out;
}

// A path far longer than one batch of 16-bit indices, broken by NaN points around the places
// where the writer splits its work, is drawn at every width exactly as ImGui's AddPolyline draws
// each of its segments: the same triangles with the same corners, colours and texture points.
TEST(UiPlotDrawing, ALongPathIsDrawnAsImGuiDrawsEachSegmentAtEveryWidth) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<ImVec2> path(20000);
    unsigned seed = 99;
    for (std::size_t i = 0; i < path.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        // Neighbouring points are 0.05 pixels apart in x and jump between y 50 and 549.9, so the
        // segments are nearly vertical and differ in length from one to the next.
        path[i] = {100.0f + static_cast<float>(i) * 0.05f,
                   50.0f + static_cast<float>((seed >> 16) % 5000) * 0.1f};
    }
    // Point 40 copies 39, then 41 copies the new 40, so three equal points follow one another and
    // make two segments of no length.
    for (std::size_t i : {std::size_t{40}, std::size_t{41}}) {
        path[i] = path[i - 1];  // segments without length
    }
    // The list includes the first and last point, single breaks and groups of three, so a piece of
    // work can start on a gap, end on one, or contain nothing between two of them.
    for (std::size_t i :
         {0, 63, 64, 65, 127, 7499, 7500, 7501, 9000, 9001, 9002, 14999, 15000, 15001, 19999}) {
        path[i] = {nan, nan};
    }
    for (const float width : {0.7f, 1.0f, 1.5f, 2.0f, 2.5f, 4.0f}) {
        SCOPED_TRACE(width);
        std::vector<ImDrawVert> own, imgui;
        std::size_t own_commands = 0;
        UiDriver ui([&] {
            ImDrawListSharedData* shared = ImGui::GetDrawListSharedData();
            auto draw = [&](const std::function<void(ImDrawList&)>& lines) {
                // Each way of drawing gets a list of its own, so the vertices of one cannot shift
                // where the other splits its batches. A list made by hand needs its reset, a clip
                // rectangle and a texture before lines are added.
                ImDrawList dl(shared);
                dl._ResetForNewFrame();
                dl.PushClipRectFullScreen();
                dl.PushTextureID(ImGui::GetIO().Fonts->TexID);
                lines(dl);
                return std::make_pair(drawn_vertices(dl),
                                      static_cast<std::size_t>(dl.CmdBuffer.Size));
            };
            const ImU32 col = IM_COL32(201, 13, 77, 255);
            // ImGui draws first and gives the reference. Its number of commands is ignored,
            // because it may split the list at other places, which drawn_vertices() evens out.
            std::tie(imgui, std::ignore) = draw([&](ImDrawList& dl) {
                for (std::size_t i = 1; i < path.size(); ++i) {
                    if (!std::isnan(path[i - 1].x) && !std::isnan(path[i].x)) {
                        dl.AddPolyline(&path[i - 1], 2, col, 0, width);
                    }
                }
            });
            std::tie(own, own_commands) =
                draw([&](ImDrawList& dl) { plot_detail::draw_path(&dl, path, col, width); });
        });
        ui.run_frames(1);
        // A second command means that the vertex offset was moved on at least once, the situation
        // this test is about. With a path that fitted into one batch the comparison would prove
        // little.
        EXPECT_GT(own_commands, 1u) << "more vertices than 16-bit indices reach";
        ASSERT_EQ(own.size(), imgui.size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < own.size(); ++i) {
            const ImDrawVert &a = own[i], &b = imgui[i];
            if (a.pos.x != b.pos.x || a.pos.y != b.pos.y || a.uv.x != b.uv.x || a.uv.y != b.uv.y ||
                a.col != b.col) {
                // Prints the first five differences only, since one misplaced batch could produce
                // thousands, but goes on counting for the total below.
                if (++differing <= 5) {
                    ADD_FAILURE() << "corner " << i << " of the triangles: (" << a.pos.x << ", "
                                  << a.pos.y << ") against ImGui's (" << b.pos.x << ", " << b.pos.y
                                  << ")";
                }
            }
        }
        EXPECT_EQ(differing, 0u);
    }
}

// Under automatic bounds a line is read for the x range its first and last points give, and its
// path placed once the y range is known. Frame by frame, while the points change, it must come
// out exactly as when the bounds found are set in the first place: with and without a key, for
// a series growing to the right, lines that turn back or start and end with a gap, a long line
// that is reduced to its pixel columns, a line that grows only upwards, and a line that falls.
TEST(UiPlotDrawing, LinesUnderAutomaticBoundsAreDrawnAsUnderTheSameBoundsSetByHand) {
    static constexpr Color kLine = rgb(201, 13, 77);
    using Step = std::function<void(std::deque<double> & x, std::deque<double> & y)>;
    struct Case {
        const char* what;
        std::size_t n;  // points before the first frame
        std::function<PlotPoint(std::size_t)> point;
        Step step;  // between frames
    };
    // Values from 3000 to 3999, with 5000 added at each multiple of 997, so a few single points
    // decide the upper bound.
    auto noisy = [](std::size_t i) {
        return 3000 + static_cast<double>((i * 7919) % 1000) + (i % 997 == 0 ? 5000 : 0);
    };
    const Case cases[] = {
        {"a series growing to the right", 200,
         [](std::size_t i) -> PlotPoint {
             return {static_cast<double>(i), std::sin(static_cast<double>(i) * 0.1)};
         },
         [](auto& x, auto& y) {
             x.push_back(x.back() + 1);
             // Grows faster than the last value, so the y range changes along with x in each step
             // and a path placed with the old range would be visibly wrong.
             y.push_back(y.back() * 1.5 + 2);
         }},
        {"a long series growing to the right", 30000,
         [&](std::size_t i) -> PlotPoint {
             return {static_cast<double>(i) * 0.1, noisy(i)};
         },
         [&](auto& x, auto& y) {
             x.push_back(x.back() + 0.1);
             // Lies above all earlier values, so the first step raises the upper bound. Taking a
             // point off the front afterwards moves the lower x bound too, as in a history of
             // fixed length.
             y.push_back(noisy(x.size()) + 9000);
             x.pop_front();
             y.pop_front();
         }},
        {"a line that turns back", 300,
         [](std::size_t i) -> PlotPoint {
             const double d = static_cast<double>(i);
             // x rises to 200 at point 200 and returns to 101. The first and last points therefore
             // suggest a range of 0 to 101, which is narrower than the true one, and the line has
             // to be read again for 0 to 200.
             return {i < 200 ? d : 400 - d, d};
         },
         [](auto& x, auto& y) {
             x.push_back(x.back() - 30);
             y.push_back(y.back());
         }},
        {"a line with gaps at its ends", 300,
         [](std::size_t i) -> PlotPoint {
             const double d = static_cast<double>(i);
             // The first three and last three points have no y, so the ends that would give the x
             // range are not drawable points.
             return {d, i < 3 || i > 296 ? kNaN : d * d};
         },
         [](auto& x, auto& y) {
             x.push_front(x.front() - 50);
             y.push_front(1);
         }},
        {"a long line that turns back", 30000,
         [&](std::size_t i) -> PlotPoint {
             const double d = static_cast<double>(i);
             // The long form of turning back: up to 20000 and down to 10001. The steps end at
             // 5001, 1 and -4999, so the last of them passes the left end and widens the range.
             return {i < 20000 ? d : 40000 - d, noisy(i)};
         },
         [](auto& x, auto& y) {
             x.push_back(x.back() - 5000);
             y.push_back(y.back());
         }},
        {"a series growing upwards only", 5000,
         [&](std::size_t i) -> PlotPoint {
             return {static_cast<double>(i), noisy(i)};
         },
         [](auto&, auto& y) { y.back() += 20000; }},
        {"a falling line", 5000,
         [&](std::size_t i) -> PlotPoint {
             return {-static_cast<double>(i), noisy(i)};
         },
         [](auto& x, auto& y) {
             x.push_back(x.back() - 1);
             // Below all other values, so that the lower y bound moves while the line also grows
             // to the left.
             y.push_back(-1000);
         }},
    };
    for (const Case& c : cases) {
        for (const bool keyed : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (keyed ? ", with a key" : ""));
            std::deque<double> x, y;
            for (std::size_t i = 0; i < c.n; ++i) {
                const PlotPoint p = c.point(i);
                x.push_back(p.x);
                y.push_back(p.y);
            }
            // Starts at 1 because 0 means no key, and goes up with each step since the points
            // change then. Keeping it would permit the plot to show the old path.
            std::uint64_t key = 1;
            struct Drawn {
                PlotResponse response;
                std::vector<ImVec2> vertices;
            };
            auto driver = [&](Drawn& drawn, const std::optional<PlotBounds>& bounds) {
                // The bounds are copied into the callback: the reference passed in may belong to a
                // temporary that is gone by the time the frames run. Everything else captured
                // outlives the driver.
                return std::make_unique<UiDriver>([&, bounds] {
                    Panel panel = Panel::central();
                    ImDrawList* dl = ImGui::GetWindowDrawList();
                    const int first = dl->VtxBuffer.Size;
                    PlotOptions options;
                    options.size = {800, 500};
                    options.min_y_axis_width = 120;  // wider than any tick label
                    drawn.response = plot("plot", options, [&](PlotUi& p) {
                        if (bounds) {
                            p.set_bounds(*bounds);
                        }
                        p.line({.color = kLine,
                                .width = 1.5f,
                                .series = {&x, &y},
                                .points_key = keyed ? key : 0});
                    });
                    drawn.vertices.clear();
                    for (int i = first; i < dl->VtxBuffer.Size; ++i) {
                        const ImDrawVert& v = dl->VtxBuffer[i];
                        if ((v.col & ~IM_COL32_A_MASK) == (kLine.to_u32() & ~IM_COL32_A_MASK)) {
                            drawn.vertices.push_back(v.pos);
                        }
                    }
                });
            };
            Drawn automatic, by_hand;
            const auto automatic_ui = driver(automatic, std::nullopt);
            automatic_ui->run_frames(2);
            for (int frame = 0; frame < 4; ++frame) {
                SCOPED_TRACE(frame);
                if (frame > 0) {
                    c.step(x, y);
                    ++key;
                    // Just one frame after the change, so the automatic plot has to be right at
                    // once and cannot settle in a second frame.
                    automatic_ui->run_frames(1);
                }
                // Made anew for each comparison, so no path or view from an earlier step can be
                // left in it. It gets exactly the bounds that the automatic plot has just found.
                const auto by_hand_ui = driver(by_hand, automatic.response.bounds);
                by_hand_ui->run_frames(2);
                // The vertices are screen positions, so they can be compared only if both plots
                // have their area in the same place.
                ASSERT_EQ(by_hand.response.area_min.x, automatic.response.area_min.x);
                ASSERT_EQ(by_hand.response.area_max.y, automatic.response.area_max.y);
                ASSERT_FALSE(automatic.vertices.empty());
                ASSERT_EQ(automatic.vertices.size(), by_hand.vertices.size());
                std::size_t differing = 0;
                for (std::size_t i = 0; i < automatic.vertices.size(); ++i) {
                    // The comparison yields 0 or 1, so the sum is the number of vertices that
                    // differ in either coordinate. Nothing is rounded: the two ways of placing the
                    // path must agree to the last bit.
                    differing += automatic.vertices[i].x != by_hand.vertices[i].x ||
                                 automatic.vertices[i].y != by_hand.vertices[i].y;
                }
                EXPECT_EQ(differing, 0u);
            }
        }
    }
}

}  // namespace
}  // namespace tarmel::ui
