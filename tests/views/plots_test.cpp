#include "views/plots.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "view_fixture.h"
#include "views/panels.h"

namespace tarmel {
namespace {

using testing::constant_spectrum;
using testing::make_test_app;
using testing::UiDriver;

constexpr ui::Color kTraceColors[] = {ui::rgb(164, 29, 33), ui::rgb(13, 59, 102),
                                      ui::rgb(255, 203, 64), ui::rgb(26, 147, 111),
                                      ui::rgb(206, 206, 206)};
constexpr const char* kTraceNames[] = {"Trace 1 ", "Trace 2", "Trace 3", "Trace 4", "Trace 5"};

TEST(LinePoints, PairsUpToTheShorterArrayAndNothingWithoutValues) {
    const Spectrum x = {10, 20, 30};
    EXPECT_EQ(line_points(Spectrum{1, 2}, x), (std::vector<ui::PlotPoint>{{10, 1}, {20, 2}}));
    EXPECT_EQ(line_points(Spectrum{1, 2, 3, 4}, x).size(), 3u);
    EXPECT_TRUE(line_points(std::nullopt, x).empty());
}

TEST(Crosshair, LabelUsesTheUnitDecimalsAndSitsUpAndRight) {
    const ui::PlotBounds bounds{2.0, 4.0, 0.0, 3000.0};
    const Crosshair um = make_crosshair({3.14159, 1234.6}, bounds, 3, 0);
    EXPECT_EQ(um.label, "x = 3.142\ny = 1235");
    EXPECT_DOUBLE_EQ(um.label_at.x, 3.14159 + 0.1);
    EXPECT_DOUBLE_EQ(um.label_at.y, 1234.6 + 100.0);
    EXPECT_EQ(make_crosshair({1500.4, 0.25}, bounds, 0, 3).label, "x = 1500\ny = 0.250");
}

// The main plot drawn in its cell of the central panel; `frame` keeps what the last frame added.
class MainPlot : public ::testing::Test {
  protected:
    App app = make_test_app();
    MainPlotFrame frame;
    UiDriver ui{[this] {
        ui::Panel central = ui::Panel::central();
        central_body(
            app, [this] { frame = main_plot_area(app); }, false);
    }};

    void SetUp() override {
        Spectrum w(kPixelCount);
        for (std::size_t i = 0; i < w.size(); ++i) {
            w[i] = 2.0 + 3.0 * static_cast<double>(i) / (kPixelCount - 1);
        }
        app.x_axes = build_x_axes(w, true);
        app.background = constant_spectrum(100);
        app.reference = constant_spectrum(1100);
        for (std::uint8_t i = 0; i < kTraceCount; ++i) {
            app.traces.current = i;
            store_spectrum(app.traces, constant_spectrum(200.0 + 100.0 * i));
        }
        app.traces.current = 0;
        app.main_shows_logo = false;
        // The first frame brings the μm range inside the wavelengths (2 to 5 μm).
        ui.run_frames(2);
    }

    const ui::Line* line(std::string_view name) const {
        for (const ui::Line& l : frame.content.lines) {
            if (l.name == name) {
                return &l;
            }
        }
        return nullptr;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const ui::Line& l : frame.content.lines) {
            out.push_back(l.name);
        }
        return out;
    }
};

TEST_F(MainPlot, RawModeDrawsBackgroundReferenceAndTracesInTheirLook) {
    EXPECT_EQ(names(),
              (std::vector<std::string>{"Background", "Reference", kTraceNames[0], kTraceNames[1],
                                        kTraceNames[2], kTraceNames[3], kTraceNames[4]}));
    EXPECT_EQ(line("Background")->color, ui::rgb(191, 97, 100));
    EXPECT_EQ(line("Reference")->color, ui::rgb(255, 120, 90));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(line(kTraceNames[i])->color, kTraceColors[i]) << i;
    }
    for (const ui::Line& l : frame.content.lines) {
        EXPECT_EQ(l.width, 1.5f) << l.name;
        EXPECT_EQ(l.style, ui::LineStyle::Solid) << l.name;
        EXPECT_EQ(l.points.size(), kPixelCount) << l.name;
    }
    // x from the current unit, y as stored.
    EXPECT_DOUBLE_EQ(line("Trace 3")->points[0].x, 2.0);
    EXPECT_DOUBLE_EQ(line("Trace 3")->points[2047].x, 5.0);
    EXPECT_DOUBLE_EQ(line("Trace 3")->points[7].y, 400.0);
}

TEST_F(MainPlot, BoundsAreTheAxisModelsEveryFrame) {
    EXPECT_EQ(frame.content.bounds, (ui::PlotBounds{2.0, 5.0, 0, 65536}));
    EXPECT_EQ(frame.response.bounds, frame.content.bounds);
    app.x_axes.unit = XAxisUnit::Pixel;
    app.x_axes[XAxisUnit::Pixel].range = {100, 900};
    app.y_modes.mode = YMode::Transmission;
    app.y_modes.current().range = {0.2, 0.8};
    ui.run_frames(1);
    EXPECT_EQ(frame.response.bounds, (ui::PlotBounds{100, 900, 0.2, 0.8}));
    EXPECT_DOUBLE_EQ(line("Trace 2")->points[5].x, 5.0);
}

TEST_F(MainPlot, NavigationGesturesChangeNothing) {
    const ui::PlotBounds before = frame.response.bounds;
    const ImVec2 centre{(frame.response.area_min.x + frame.response.area_max.x) / 2,
                        (frame.response.area_min.y + frame.response.area_max.y) / 2};
    ui.drag(centre, {centre.x + 120, centre.y + 80});
    ui.drag(centre, {centre.x + 120, centre.y + 80}, ImGuiMouseButton_Right);
    ui.move_mouse(centre);
    ui.scroll(3);
    ui.scroll(3, {.ctrl = true});
    ui.scroll(3, {.shift = true});
    ui.double_click("plot");
    ui.run_frames(1);
    EXPECT_EQ(frame.response.bounds, before);
    EXPECT_EQ(app.x_axes.current().range, (Range{2.0, 5.0}));
    EXPECT_EQ(app.y_modes.current().range, (Range{0, 65536}));
}

TEST_F(MainPlot, DerivedModesDrawNoBackgroundOrReferenceLine) {
    app.y_modes.mode = YMode::Transmission;
    ui.run_frames(1);
    EXPECT_EQ(line("Background"), nullptr);
    EXPECT_EQ(line("Reference"), nullptr);
    // (300 - 100) / (1100 - 100)
    EXPECT_DOUBLE_EQ(line("Trace 2")->points[0].y, 0.2);

    app.y_modes.mode = YMode::Absorbance;
    ui.run_frames(1);
    EXPECT_EQ(names().size(), 5u);
    EXPECT_NEAR(line("Trace 2")->points[0].y, 0.69897, 1e-5);

    // Without a Reference no trace has anything to show.
    app.reference.reset();
    ui.run_frames(1);
    for (const char* name : kTraceNames) {
        ASSERT_NE(line(name), nullptr);
        EXPECT_TRUE(line(name)->points.empty()) << name;
    }
}

TEST_F(MainPlot, SubtractingTheBackgroundLeavesTheBackgroundLineAsCaptured) {
    app.subtract_background = true;
    ui.run_frames(1);
    EXPECT_DOUBLE_EQ(line("Background")->points[0].y, 100.0);
    EXPECT_DOUBLE_EQ(line("Reference")->points[0].y, 1000.0);
    EXPECT_DOUBLE_EQ(line("Trace 1 ")->points[0].y, 100.0);

    // Nothing captured to subtract: every line is empty, the Background's as well.
    app.background.reset();
    ui.run_frames(1);
    for (const ui::Line& l : frame.content.lines) {
        EXPECT_TRUE(l.points.empty()) << l.name;
    }
    EXPECT_EQ(names().size(), 7u);
}

TEST_F(MainPlot, HiddenTracesAreLeftOutAndEmptyShownTracesDrawNothing) {
    app.traces.traces[1].visible = false;
    app.traces.traces[3].data.reset();
    app.show_background = false;
    ui.run_frames(1);
    EXPECT_EQ(names(), (std::vector<std::string>{"Reference", kTraceNames[0], kTraceNames[2],
                                                 kTraceNames[3], kTraceNames[4]}));
    EXPECT_TRUE(line("Trace 4")->points.empty());
    app.show_reference = false;
    ui.run_frames(1);
    EXPECT_EQ(line("Reference"), nullptr);
}

TEST_F(MainPlot, LightThemeDarkensOnlyTheFifthTrace) {
    app.dark_mode = false;
    ui.run_frames(1);
    EXPECT_EQ(line("Trace 5")->color, ui::rgb(56, 56, 56));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(line(kTraceNames[i])->color, kTraceColors[i]);
    }
}

TEST_F(MainPlot, CrosshairFollowsThePointerWithAReadout) {
    EXPECT_FALSE(frame.content.crosshair.has_value());
    const ImVec2 a = frame.response.area_min, b = frame.response.area_max;
    const ImVec2 at{a.x + (b.x - a.x) * 0.25f, a.y + (b.y - a.y) * 0.5f};
    ui.move_mouse(at);
    ui.run_frames(1);
    ASSERT_TRUE(frame.content.crosshair.has_value());
    const Crosshair& c = *frame.content.crosshair;
    const double span_x = 5.0 - 2.0;
    EXPECT_NEAR(c.x, 2.0 + span_x * 0.25, span_x / (b.x - a.x) * 1.5);
    EXPECT_NEAR(c.y, 65536 * 0.5, 65536 / (b.y - a.y) * 1.5);
    EXPECT_DOUBLE_EQ(c.label_at.x, c.x + span_x / 20);
    EXPECT_DOUBLE_EQ(c.label_at.y, c.y + 65536.0 / 30);
    // μm with three decimals, counts with none.
    EXPECT_EQ(c.label, make_crosshair({c.x, c.y}, frame.response.bounds, 3, 0).label);
    EXPECT_EQ(c.label.find('.', c.label.find('y')), std::string::npos);
    EXPECT_EQ(c.label.substr(c.label.find('.') + 4, 1), "\n");

    // Hover lines carry no name, so the widget's own readout never names them.
    ui.move_mouse({b.x + 200, b.y + 200});
    ui.run_frames(1);
    EXPECT_FALSE(frame.content.crosshair.has_value());
}

TEST_F(MainPlot, UnitRowSitsFortyPointsBelowThePlotCentre) {
    const float cx = (frame.response.min.x + frame.response.max.x) / 2;
    const float row_y = frame.response.max.y + 40;
    const ui::ItemRecord* face = ui.find("x-axis-unit");
    const ui::ItemRecord* reset = ui.find("Reset");
    ASSERT_NE(face, nullptr);
    ASSERT_NE(reset, nullptr);
    // The row is centred on that point, across and along.
    EXPECT_NEAR((face->min.x + reset->max.x) / 2, cx, 1.0f);
    EXPECT_NEAR((face->min.y + face->max.y) / 2, row_y, 0.5f);

    // An uncalibrated device greys out the wavelength entries only.
    app.has_calibration = false;
    ui.run_frames(1);
    ASSERT_TRUE(ui.click("x-axis-unit"));
    ui.run_frames(1);
    EXPECT_EQ(ui.enabled("Pixel"), true);
    EXPECT_EQ(ui.enabled("Wavelength [μm]"), false);
    EXPECT_EQ(ui.hover_text("Wavelength [cm⁻¹]"), "Missing device x-axis");
    EXPECT_EQ(ui.enabled("x_min"), true);
}

}  // namespace
}  // namespace tarmel
