#include "ui/plot.h"

#include "ui/keys.h"
#include "ui/widgets.h"
#include "ui_driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tarmel::ui {
namespace {

using testing::UiDriver;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A plot filling a central panel; `setup` and `build` are the test's knobs.
struct PlotRig {
    PlotOptions options;
    std::function<void(PlotUi&)> build;
    PlotResponse response;
    std::optional<PlotPoint> pointer;
    UiDriver ui{[this] {
        Panel panel = Panel::central();
        response = plot("plot", options, [this](PlotUi& p) {
            if (build)
                build(p);
            pointer = p.pointer();
        });
    }};
    ImVec2 area_point(float fx, float fy) const {
        return {response.area_min.x + (response.area_max.x - response.area_min.x) * fx,
                response.area_min.y + (response.area_max.y - response.area_min.y) * fy};
    }
};

Line line_of(std::vector<PlotPoint> points, std::string name = "line") {
    return {.name = std::move(name),
            .color = rgb(164, 29, 33),
            .width = 1.5f,
            .points = std::move(points)};
}

TEST(UiPlotBounds, FixedBoundsHoldEveryFrameWhateverNavigationDoes) {
    PlotRig rig;
    const PlotBounds fixed{0, 2048, 0, 65536};
    rig.build = [&](PlotUi& p) { p.set_bounds(fixed); };
    rig.ui.run_frames(2);
    EXPECT_EQ(rig.response.bounds, fixed);
    rig.ui.drag(rig.area_point(0.5f, 0.5f), rig.area_point(0.2f, 0.3f));
    rig.ui.scroll(3.0f, {.ctrl = true});
    rig.ui.double_click("plot");
    EXPECT_EQ(rig.response.bounds, fixed);
}

TEST(UiPlotBounds, NavigationMovesAndDoubleClickRestoresAutomaticBounds) {
    PlotRig rig;
    rig.build = [](PlotUi& p) { p.line(line_of({{0, 0}, {10, 10}})); };
    rig.ui.run_frames(2);
    const PlotBounds automatic = rig.response.bounds;
    EXPECT_NEAR(automatic.x_min, -0.5, 1e-6) << "5 % margin on each side";
    EXPECT_NEAR(automatic.x_max, 10.5, 1e-6);

    rig.ui.drag(rig.area_point(0.5f, 0.5f), rig.area_point(0.25f, 0.5f));
    EXPECT_GT(rig.response.bounds.x_min, automatic.x_min + 2.0) << "dragging left pans right";
    EXPECT_NEAR(rig.response.bounds.x_max - rig.response.bounds.x_min, 11.0, 1e-6);
    rig.ui.run_frames(2);
    EXPECT_GT(rig.response.bounds.x_min, automatic.x_min + 2.0) << "the view is remembered";

    rig.ui.double_click("plot");
    rig.ui.run_frames(1);
    EXPECT_EQ(rig.response.bounds, automatic);
}

TEST(UiPlotBounds, SwitchedOffNavigationChangesNothing) {
    PlotRig rig;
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
    rig.ui.move_mouse(rig.area_point(0.5f, 0.5f));
    rig.ui.scroll(1.0f, {.shift = true});
    rig.ui.run_frames(1);
    EXPECT_NE(rig.response.bounds.x_min, before.x_min);
    EXPECT_EQ(rig.response.bounds.y_min, before.y_min);
    const double span = rig.response.bounds.x_max - rig.response.bounds.x_min;
    rig.ui.scroll(1.0f, {.ctrl = true});
    rig.ui.run_frames(1);
    EXPECT_LT(rig.response.bounds.x_max - rig.response.bounds.x_min, span);
}

TEST(UiPlotBounds, BoxZoomSelectsTheDraggedRectangle) {
    PlotRig rig;
    rig.build = [](PlotUi& p) { p.line(line_of({{0, 0}, {10, 10}})); };
    rig.ui.run_frames(2);
    const ImVec2 a = rig.area_point(0.25f, 0.25f), b = rig.area_point(0.75f, 0.75f);
    rig.ui.drag(a, b, ImGuiMouseButton_Right);
    rig.ui.run_frames(1);
    const PlotBounds& z = rig.response.bounds;
    EXPECT_NEAR(z.x_min, -0.5 + 11.0 * 0.25, 0.05);
    EXPECT_NEAR(z.x_max, -0.5 + 11.0 * 0.75, 0.05);
    EXPECT_NEAR(z.y_min, -0.5 + 11.0 * 0.25, 0.05);
}

TEST(UiPlotZoom, FactorAboveOneZoomsInAroundThePoint) {
    struct Case {
        double factor;
        PlotBounds expected;
    };
    const Case cases[] = {
        {1.1, {5 - 5 / 1.1, 5 + 5 / 1.1, 40 - 40 / 1.1, 40 + 60 / 1.1}},
        {0.9, {5 - 5 / 0.9, 5 + 5 / 0.9, 40 - 40 / 0.9, 40 + 60 / 0.9}},
    };
    for (const Case& c : cases) {
        PlotRig rig;
        int frame = 0;
        rig.build = [&](PlotUi& p) {
            if (frame++ == 0)
                p.set_bounds({0, 10, 0, 100});
            if (frame == 2)
                p.zoom(c.factor, c.factor, {5, 40});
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
        if (key_pressed(Key::Equal) && p.hovered()) {
            if (auto at = p.pointer())
                p.zoom(1.1, 1.1, *at);
        }
    };
    rig.ui.run_frames(2);
    const PlotBounds before = rig.response.bounds;
    rig.ui.move_mouse({-50, -50});
    rig.ui.press(Key::Equal);
    EXPECT_EQ(rig.response.bounds, before);
    rig.ui.move_mouse(rig.area_point(0.5f, 0.5f));
    rig.ui.press(Key::Equal);
    EXPECT_NEAR(
        (before.x_max - before.x_min) / (rig.response.bounds.x_max - rig.response.bounds.x_min),
        1.1, 1e-6);
}

TEST(UiPlotPointer, MapsScreenToPlotCoordinates) {
    PlotRig rig;
    rig.options.navigation = Navigation::none();
    rig.build = [](PlotUi& p) { p.set_bounds({1.5, 5.5, -10000, 65536}); };
    rig.ui.run_frames(2);
    const std::pair<float, float> fractions[] = {
        {0.01f, 0.01f}, {0.5f, 0.5f}, {0.25f, 0.9f}, {0.99f, 0.99f}};
    for (auto [fx, fy] : fractions) {
        rig.ui.move_mouse(rig.area_point(fx, fy));
        ASSERT_TRUE(rig.pointer.has_value()) << fx;
        EXPECT_NEAR(rig.pointer->x, 1.5 + 4.0 * fx, 0.005) << fx;
        EXPECT_NEAR(rig.pointer->y, 65536 - 75536.0 * fy, 100.0) << fy;
    }
    rig.ui.move_mouse({-10, -10});
    EXPECT_FALSE(rig.pointer.has_value());
    EXPECT_FALSE(rig.response.hovered);
}

TEST(UiPlotItems, SurviveEmptyNaNAndInfiniteDataAndKeepThemOutOfAutomaticBounds) {
    PlotRig rig;
    rig.build = [](PlotUi& p) {
        p.line(line_of({}));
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
        const int first = dl->CmdBuffer.Size - 1;
        PlotOptions options{.x_label = "Wavelength [μm]", .y_label = "Pixel Counts"};
        options.size = {300, 200};
        options.y_tick_format = exponent_tick;
        const PlotResponse r = plot("second_tab", options, [](PlotUi& p) {
            p.set_bounds({2, 3, 0, 65536});
            p.line(line_of({{-1e300, -1e300}, {1e300, 1e300}, {0, 1e200}}));
            p.polygon({.corners = {{0, 0}, {100, 0}, {100, 1e9}},
                       .fill = rgb(1, 1, 1),
                       .stroke = rgb(2, 2, 2),
                       .stroke_width = 2});
            p.text({2.5, 30000}, std::string(200, 'W'), 30);
        });
        widget = ImVec4(r.min.x, r.min.y, r.max.x, r.max.y);
        clips.clear();
        for (int i = std::max(first, 0); i < dl->CmdBuffer.Size; ++i) {
            if (dl->CmdBuffer[i].ElemCount > 0)
                clips.push_back(dl->CmdBuffer[i].ClipRect);
        }
    });
    ui.run_frames(3);
    ASSERT_FALSE(clips.empty());
    for (const ImVec4& c : clips) {
        EXPECT_GE(c.x, widget.x - 0.5f);
        EXPECT_GE(c.y, widget.y - 0.5f);
        EXPECT_LE(c.z, widget.z + 0.5f);
        EXPECT_LE(c.w, widget.w + 0.5f);
    }
}

// A disabled plot fades every item it draws, not only its grid and labels, so that stale lines
// do not look live.
TEST(UiPlotItems, ADisabledPlotFadesEveryItem) {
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
            int alpha = -1;
            UiDriver ui([&] {
                Panel panel = Panel::central();
                DisabledScope scope(disabled);
                ImDrawList* dl = ImGui::GetWindowDrawList();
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
                    if ((col & ~IM_COL32_A_MASK) == (kItem.to_u32() & ~IM_COL32_A_MASK))
                        alpha = std::max(alpha, static_cast<int>(col >> IM_COL32_A_SHIFT));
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
    rig.ui.move_mouse(rig.area_point(0.5f, 0.79f));
    EXPECT_EQ(rig.response.hovered_item, "Trace 1 ");
    rig.ui.move_mouse(rig.area_point(0.5f, 0.21f));
    EXPECT_EQ(rig.response.hovered_item, "Max Value");
    rig.ui.move_mouse(rig.area_point(0.5f, 0.5f));
    EXPECT_EQ(rig.response.hovered_item, "");
}

TEST(UiPlotItems, SevenLongLinesDoNotOverflowIndices) {
    PlotRig rig;
    rig.build = [](PlotUi& p) {
        for (int l = 0; l < 7; ++l) {
            std::vector<PlotPoint> pts(2048);
            for (int i = 0; i < 2048; ++i)
                pts[i] = {static_cast<double>(i), std::sin(i * 0.01 + l) * 30000 + 32768};
            p.line(line_of(std::move(pts)));
        }
    };
    rig.ui.run_frames(2);
    EXPECT_TRUE(rig.response.bounds.valid());
}

TEST(UiExponentTicks, ShortestMantissaAndPlainExponent) {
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
    for (const auto& [value, text] : cases)
        EXPECT_EQ(exponent_tick(value), text) << value;
}

}  // namespace
}  // namespace tarmel::ui
