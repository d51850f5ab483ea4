#include "views/plots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/load_file.h"
#include "model/loaddata.h"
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
    PlotFrame frame;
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
        return testing::find_line(frame.content, name);
    }
    std::vector<std::string> names() const { return testing::line_names(frame.content); }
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

// `n` wavelengths from 2 to 5 μm.
Spectrum test_wavelengths(std::size_t n = kPixelCount) {
    Spectrum w(n);
    for (std::size_t i = 0; i < n; ++i) {
        w[i] = 2.0 + 3.0 * static_cast<double>(i) / static_cast<double>(n - 1);
    }
    return w;
}

// The Load Data page with a calibrated instrument over 2 to 5 μm, a Background of 0, a Reference
// of 2000 and a live spectrum of 500 counts.
void prepare_load_data_app(App& app) {
    app.tab = Tab::Third;
    app.x_axes = build_x_axes(test_wavelengths(), true);
    app.background = constant_spectrum(0);
    app.reference = constant_spectrum(2000);
    app.latest_spectrum = constant_spectrum(500);
}

// "Import file" with `file` as the file read.
void import_file(App& app, LoadedFile file) {
    apply_loaded_file(app.imported, std::move(file), "/tmp/file.csv",
                      app.x_axes[XAxisUnit::Micrometre].values, true);
    apply_import_success(app, 0.0);
}

// The Load Data plot in its cell, after importing a file of 2048 pixels from 2 to 5 μm with a
// Background of 100, a Reference of 1100 and five traces of 200, 300, ... counts (or the
// transmission or absorbance those counts give, by the file's trace mode).
class LoadDataPlot : public ::testing::Test {
  protected:
    App app = make_test_app();
    PlotFrame frame;
    UiDriver ui{[this] {
        ui::Panel central = ui::Panel::central();
        central_body(
            app, [this] { frame = imported_data_plot(app, app.dark_mode); }, false);
    }};
    Spectrum wavelengths = test_wavelengths();

    void SetUp() override {
        prepare_load_data_app(app);
        import("Raw", true);
    }

    // Counts of trace i, and what the file holds for them in `mode`.
    static double counts(std::size_t i) { return 200.0 + 100.0 * static_cast<double>(i); }
    static double stored(std::size_t i, std::string_view mode) {
        const double t = (counts(i) - 100.0) / 1000.0;
        if (mode == "Transmission") {
            return t;
        }
        if (mode == "Absorbance") {
            return -std::log10(t);
        }
        return counts(i);
    }

    void import(std::string_view mode, bool with_rows) {
        LoadedFile file;
        file.metadata.TraceMode = std::string(mode);
        file.metadata.Wavelength = "um";
        file.rows[0] = wavelengths;
        if (with_rows) {
            file.rows[1] = constant_spectrum(100);
            file.rows[2] = constant_spectrum(1100);
        }
        for (std::size_t i = 0; i < kTraceCount; ++i) {
            file.rows[3 + i] = constant_spectrum(stored(i, mode));
        }
        import_file(app, std::move(file));
        ui.run_frames(2);
    }

    const ui::Line* line(std::string_view name) const {
        return testing::find_line(frame.content, name);
    }
    // The points of the line named `name` (the file's lines read them where they lie).
    std::vector<ui::PlotPoint> points(std::string_view name) const {
        const ui::Line* l = line(name);
        EXPECT_NE(l, nullptr) << name;
        return l != nullptr ? ui::all_points(*l) : std::vector<ui::PlotPoint>{};
    }
    std::vector<std::string> names() const { return testing::line_names(frame.content); }
    double y_at(std::string_view name, std::size_t i = 100) const {
        const std::vector<ui::PlotPoint> p = points(name);
        return i < p.size() ? p[i].y : std::nan("");
    }
};

TEST_F(LoadDataPlot, ItemsInTheirOrderNamesColoursAndWidths) {
    EXPECT_EQ(names(), (std::vector<std::string>{"Live", "Background", "Reference", kTraceNames[0],
                                                 kTraceNames[1], kTraceNames[2], kTraceNames[3],
                                                 kTraceNames[4], "Shifted Up", "Shifted Down"}));
    EXPECT_EQ(line("Live")->color, ui::rgb(144, 238, 144));
    EXPECT_EQ(line("Background")->color, ui::rgb(191, 97, 100));
    EXPECT_EQ(line("Reference")->color, ui::rgb(255, 120, 90));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(line(kTraceNames[i])->color, kTraceColors[i]) << i;
    }
    for (const ui::Line& l : frame.content.lines) {
        const bool band = l.name.starts_with("Shifted");
        EXPECT_EQ(l.width, band ? 0.7f : 1.5f) << l.name;
        EXPECT_EQ(l.style, band ? ui::LineStyle::Dotted : ui::LineStyle::Solid) << l.name;
        if (band) {
            EXPECT_EQ(l.dot_spacing, 10.0f);
            EXPECT_EQ(l.color, kTraceColors[0]) << "the selected trace's colour";
        }
        EXPECT_EQ(ui::all_points(l).size(), kPixelCount) << l.name;
    }
    // x from the file's wavelengths in the plot's unit; y as stored in Raw.
    EXPECT_DOUBLE_EQ(points("Trace 3")[0].x, 2.0);
    EXPECT_DOUBLE_EQ(points("Trace 3")[2047].x, 5.0);
    EXPECT_DOUBLE_EQ(y_at("Trace 3"), 400.0);
    EXPECT_EQ(frame.content.bounds, (ui::PlotBounds{2.0, 5.0, 0, 65536}));
}

TEST_F(LoadDataPlot, TracesConvertFromTheFileModeIntoTheShownMode) {
    // Trace 2 holds 300 counts: transmission 0.2 against the file's Background and Reference.
    for (const char* file_mode : {"Raw", "Transmission", "Absorbance"}) {
        import(file_mode, true);
        for (const YMode shown : {YMode::Raw, YMode::Transmission, YMode::Absorbance}) {
            SCOPED_TRACE(::testing::Message() << file_mode << " as " << y_mode_text(shown));
            app.imported.y_modes.mode = shown;
            ui.run_frames(1);
            const double expected = stored(1, y_mode_text(shown));
            EXPECT_NEAR(y_at("Trace 2"), expected, 1e-9 * std::max(1.0, expected));
            // The file's own rows are drawn as stored in every mode.
            EXPECT_DOUBLE_EQ(y_at("Background"), 100.0);
            EXPECT_DOUBLE_EQ(y_at("Reference"), 1100.0);
        }
    }
}

TEST_F(LoadDataPlot, ConversionsThatNeedTheFileRowsDrawNothingWithoutThem) {
    struct Case {
        const char* file_mode;
        YMode shown;
        bool drawn;
    };
    const Case cases[] = {
        {"Raw", YMode::Transmission, false},       {"Raw", YMode::Absorbance, false},
        {"Transmission", YMode::Raw, false},       {"Transmission", YMode::Absorbance, true},
        {"Absorbance", YMode::Transmission, true}, {"Absorbance", YMode::Raw, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.file_mode << " as " << y_mode_text(c.shown));
        import(c.file_mode, false);
        app.imported.y_modes.mode = c.shown;
        ui.run_frames(1);
        EXPECT_EQ(line("Background"), nullptr);
        EXPECT_EQ(line("Reference"), nullptr);
        ASSERT_NE(line("Trace 1 "), nullptr);
        EXPECT_EQ(points("Trace 1 ").size(), c.drawn ? kPixelCount : 0u);
        // The target-range lines need values to shift.
        EXPECT_EQ(line("Shifted Up") != nullptr, c.drawn);
    }
}

TEST_F(LoadDataPlot, LiveLineInTheShownMode) {
    EXPECT_DOUBLE_EQ(y_at("Live"), 500.0);
    app.background = constant_spectrum(100);
    app.subtract_background = true;
    ui.run_frames(1);
    EXPECT_DOUBLE_EQ(y_at("Live"), 400.0);
    app.imported.y_modes.mode = YMode::Transmission;
    ui.run_frames(1);
    EXPECT_DOUBLE_EQ(y_at("Live"), 400.0 / 1900.0);
    app.imported.y_modes.mode = YMode::Absorbance;
    ui.run_frames(1);
    EXPECT_DOUBLE_EQ(y_at("Live"), -std::log10(400.0 / 1900.0));
    // Live x values are the instrument's wavelengths in the file lines' unit.
    app.imported.plot_x_axes.unit = XAxisUnit::Nanometre;
    ui.run_frames(2);
    EXPECT_DOUBLE_EQ(points("Live")[0].x, app.x_axes[XAxisUnit::Nanometre].values[0]);

    app.reference.reset();
    ui.run_frames(1);
    EXPECT_TRUE(points("Live").empty());
    app.loaddata_show_live = false;
    ui.run_frames(1);
    EXPECT_EQ(line("Live"), nullptr);
}

TEST_F(LoadDataPlot, TargetRangeLinesAroundTheSelectedTrace) {
    app.imported.traces.current = 2;
    app.imported.target_range_percent = 10;
    ui.run_frames(1);
    EXPECT_DOUBLE_EQ(y_at("Shifted Up"), 400.0 * 1.1);
    EXPECT_DOUBLE_EQ(y_at("Shifted Down"), 400.0 * 0.9);
    EXPECT_EQ(line("Shifted Up")->color, kTraceColors[2]);
    EXPECT_EQ(points("Shifted Up")[7].x, points("Trace 3")[7].x);

    app.imported.target_range_percent = 0;
    ui.run_frames(1);
    EXPECT_DOUBLE_EQ(y_at("Shifted Up"), 400.0);
    EXPECT_DOUBLE_EQ(y_at("Shifted Down"), 400.0);

    // The selected trace is shifted even while hidden; the eye hides both lines.
    app.imported.traces.traces[2].visible = false;
    ui.run_frames(1);
    EXPECT_EQ(line("Trace 3"), nullptr);
    EXPECT_NE(line("Shifted Up"), nullptr);
    app.imported.show_target_range = false;
    ui.run_frames(1);
    EXPECT_EQ(line("Shifted Up"), nullptr);
    EXPECT_EQ(line("Shifted Down"), nullptr);
}

TEST_F(LoadDataPlot, LightThemeDarkensTheFifthTraceAndItsTargetRange) {
    app.dark_mode = false;
    app.imported.traces.current = 4;
    ui.run_frames(1);
    EXPECT_EQ(line("Trace 5")->color, ui::rgb(56, 56, 56));
    EXPECT_EQ(line("Shifted Up")->color, ui::rgb(56, 56, 56));
    EXPECT_EQ(line("Shifted Down")->color, ui::rgb(56, 56, 56));
    EXPECT_EQ(line("Trace 4")->color, kTraceColors[3]);
}

TEST_F(LoadDataPlot, UnknownFileModeLeavesOnlyLiveBackgroundAndReference) {
    import("Pixel Counts", true);
    const ImVec2 a = frame.response.area_min, b = frame.response.area_max;
    ui.move_mouse({(a.x + b.x) / 2, (a.y + b.y) / 2});
    ui.run_frames(1);
    EXPECT_EQ(names(), (std::vector<std::string>{"Live", "Background", "Reference"}));
    EXPECT_FALSE(frame.content.crosshair.has_value());
}

TEST_F(LoadDataPlot, BoundsAndCrosshairFollowThePageAxes) {
    app.imported.plot_x_axes.unit = XAxisUnit::Pixel;
    app.imported.plot_x_axes[XAxisUnit::Pixel].range = {100, 900};
    app.imported.y_modes.mode = YMode::Transmission;
    app.imported.y_modes.current().range = {0.2, 0.8};
    ui.run_frames(1);
    // The bounds change at once; the file's x values follow the new unit from the next frame.
    EXPECT_EQ(frame.response.bounds, (ui::PlotBounds{100, 900, 0.2, 0.8}));
    EXPECT_DOUBLE_EQ(points("Trace 2")[5].x, wavelengths[5]);
    EXPECT_EQ(app.imported.x_axes.unit, XAxisUnit::Pixel);
    ui.run_frames(1);
    EXPECT_DOUBLE_EQ(points("Trace 2")[5].x, 5.0);

    const ImVec2 a = frame.response.area_min, b = frame.response.area_max;
    ui.move_mouse({a.x + (b.x - a.x) * 0.5f, a.y + (b.y - a.y) * 0.5f});
    ui.run_frames(1);
    ASSERT_TRUE(frame.content.crosshair.has_value());
    const Crosshair& c = *frame.content.crosshair;
    // Pixels with no decimals, transmission with three.
    EXPECT_EQ(c.label, make_crosshair({c.x, c.y}, frame.response.bounds, 0, 3).label);
    EXPECT_NEAR(c.x, 500, 800.0 / (b.x - a.x) * 1.5);

    const ui::PlotBounds before = frame.response.bounds;
    const ImVec2 centre{(a.x + b.x) / 2, (a.y + b.y) / 2};
    ui.drag(centre, {centre.x + 120, centre.y + 80});
    ui.drag(centre, {centre.x + 120, centre.y + 80}, ImGuiMouseButton_Right);
    ui.scroll(3, {.ctrl = true});
    ui.scroll(3);
    ui.double_click("Imported_Data_Plot");
    ui.run_frames(1);
    EXPECT_EQ(frame.response.bounds, before);
}

TEST_F(LoadDataPlot, UnitStripOffersWavelengthsOnlyWhenTheFileHasThem) {
    const float cx = (frame.response.min.x + frame.response.max.x) / 2;
    const ui::ItemRecord* face = ui.find("x-axis-unit");
    const ui::ItemRecord* reset = ui.find("Reset");
    ASSERT_NE(face, nullptr);
    ASSERT_NE(reset, nullptr);
    EXPECT_NEAR((face->min.x + reset->max.x) / 2, cx, 1.0f);
    EXPECT_NEAR((face->min.y + face->max.y) / 2, frame.response.max.y + 40, 0.5f);

    app.imported.has_wavelength = false;
    ui.run_frames(1);
    ASSERT_TRUE(ui.click("x-axis-unit"));
    ui.run_frames(1);
    EXPECT_EQ(ui.enabled("Pixel"), true);
    for (const char* entry : {"Wavelength [μm]", "Wavelength [cm⁻¹]", "Wavelength [nm]"}) {
        EXPECT_EQ(ui.enabled(entry), false) << entry;
    }
    EXPECT_EQ(ui.hover_text("Wavelength [nm]"), "Missing wavelength data");
    EXPECT_EQ(ui.enabled("x_min"), true);
    ASSERT_TRUE(ui.click("Pixel"));
    ui.run_frames(1);
    EXPECT_EQ(app.imported.plot_x_axes.unit, XAxisUnit::Pixel);
    EXPECT_EQ(app.imported.x_axes.unit, XAxisUnit::Pixel);
}

// A Raw file of `n` values a row whose traces vary along the pixels, so that a change of the x
// values, of a conversion or of the target range moves what is drawn.
LoadedFile varying_file(std::size_t n, double background, double reference, double phase) {
    LoadedFile file;
    file.metadata.TraceMode = "Raw";
    file.metadata.Wavelength = "um";
    file.rows[0] = test_wavelengths(n);
    file.rows[1] = constant_spectrum(background, n);
    file.rows[2] = constant_spectrum(reference, n);
    for (std::size_t i = 0; i < kTraceCount; ++i) {
        Spectrum trace(n);
        for (std::size_t j = 0; j < n; ++j) {
            const double k = static_cast<double>(i), x = static_cast<double>(j) / 300.0;
            trace[j] = 300.0 + 100.0 * k + 150.0 * std::sin(x + phase + k);
        }
        file.rows[3 + i] = std::move(trace);
    }
    return file;
}

// The Load Data plot of an App of its own in a headless context of its own, with the vertices
// that the plot and its unit strip added in the last frame. The y ranges let the traces of
// `varying_file` fill the plot in every mode.
struct LoadDataRig {
    App app = make_test_app();
    std::vector<ImDrawVert> drawn;
    UiDriver ui{[this] {
        ui::Panel central = ui::Panel::central();
        central_body(
            app,
            [this] {
                ImDrawList* dl = ImGui::GetWindowDrawList();
                const int first = dl->VtxBuffer.Size;
                imported_data_plot(app, app.dark_mode);
                drawn.assign(dl->VtxBuffer.Data + first, dl->VtxBuffer.Data + dl->VtxBuffer.Size);
            },
            false);
    }};

    explicit LoadDataRig(std::size_t n = kPixelCount) {
        prepare_load_data_app(app);
        import_file(app, varying_file(n, 100, 1100, 0));
        YModes& modes = app.imported.y_modes;
        modes[YMode::Raw].range = {0, 1000};
        modes[YMode::Transmission].range = {-0.5, 1.5};
        modes[YMode::Absorbance].range = {-1, 2};
    }
};

bool same_drawing(const std::vector<ImDrawVert>& a, const std::vector<ImDrawVert>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const ImDrawVert& p, const ImDrawVert& q) {
                          return p.pos.x == q.pos.x && p.pos.y == q.pos.y && p.col == q.col;
                      });
}

// A change to what a plot shows, after an optional state to start from.
struct KeptPlotCase {
    const char* what;
    std::function<void(App&)> before, change;
};

// For each case: a plot that has drawn the state before and then meets the change must draw what
// a plot that never saw the state before draws, and the change must show.
template <class Rig>
void expect_kept_plot_draws_as_fresh(std::span<const KeptPlotCase> cases) {
    for (const KeptPlotCase& c : cases) {
        SCOPED_TRACE(c.what);
        Rig kept;
        if (c.before) {
            c.before(kept.app);
        }
        kept.ui.run_frames(3);
        const std::vector<ImDrawVert> before = kept.drawn;
        c.change(kept.app);
        kept.ui.run_frames(3);

        Rig fresh;
        if (c.before) {
            c.before(fresh.app);
        }
        c.change(fresh.app);
        fresh.ui.run_frames(3);
        EXPECT_FALSE(same_drawing(kept.drawn, before)) << "the change shows";
        EXPECT_TRUE(same_drawing(kept.drawn, fresh.drawn));
    }
}

// The file's lines are converted and traced once and then kept: after each change of what the
// plot shows, the next frames must draw what a plot that never saw the state before draws.
TEST(LoadDataPlotKeptLines, AfterEveryChangeTheFrameDrawsWhatAFreshPlotDraws) {
    auto mode = [](YMode m) { return [m](App& a) { a.imported.y_modes.mode = m; }; };
    const KeptPlotCase cases[] = {
        {"another file",
         {},
         [](App& a) { import_file(a, varying_file(kPixelCount, 100, 1100, 1)); }},
        {"another Background and Reference, shown in Transmission", mode(YMode::Transmission),
         [](App& a) {
             import_file(a, varying_file(kPixelCount, 200, 900, 0));
             a.imported.y_modes.mode = YMode::Transmission;
         }},
        {"Raw to Transmission", {}, mode(YMode::Transmission)},
        {"Transmission to Absorbance", mode(YMode::Transmission), mode(YMode::Absorbance)},
        {"the x unit", {}, [](App& a) { a.imported.plot_x_axes.unit = XAxisUnit::Nanometre; }},
        {"the x range",
         {},
         [](App& a) {
             a.imported.plot_x_axes[XAxisUnit::Micrometre].range = {3, 4};
         }},
        {"the y range",
         {},
         [](App& a) {
             a.imported.y_modes.current().range = {200, 500};
         }},
        {"a trace hidden", {}, [](App& a) { a.imported.traces.traces[1].visible = false; }},
        {"a trace shown again in Absorbance",
         [](App& a) {
             a.imported.y_modes.mode = YMode::Absorbance;
             a.imported.traces.traces[1].visible = false;
         },
         [](App& a) { a.imported.traces.traces[1].visible = true; }},
        {"another selected trace", {}, [](App& a) { a.imported.traces.current = 3; }},
        {"another target range", {}, [](App& a) { a.imported.target_range_percent = 20; }},
        {"the target range of a hidden selected trace",
         [](App& a) {
             a.imported.traces.current = 2;
             a.imported.traces.traces[2].visible = false;
         },
         [](App& a) { a.imported.target_range_percent = 30; }},
        {"the target-range lines hidden", {}, [](App& a) { a.imported.show_target_range = false; }},
        {"the target-range lines shown again in Transmission",
         [](App& a) {
             a.imported.y_modes.mode = YMode::Transmission;
             a.imported.show_target_range = false;
         },
         [](App& a) { a.imported.show_target_range = true; }},
        {"the light theme", [](App& a) { a.imported.traces.current = 4; },
         [](App& a) { a.dark_mode = false; }},
        {"another live spectrum", {}, [](App& a) { a.latest_spectrum = constant_spectrum(700); }},
    };
    expect_kept_plot_draws_as_fresh<LoadDataRig>(cases);
}

// The Main Panel plot of an App of its own, with the vertices it added in the last frame. The
// traces vary along the sensor, so that every point of a path has a place of its own.
struct MainPlotRig {
    App app = make_test_app();
    std::vector<ImDrawVert> drawn;
    UiDriver ui{[this] {
        ui::Panel central = ui::Panel::central();
        central_body(
            app,
            [this] {
                ImDrawList* dl = ImGui::GetWindowDrawList();
                const int first = dl->VtxBuffer.Size;
                main_plot_area(app);
                drawn.assign(dl->VtxBuffer.Data + first, dl->VtxBuffer.Data + dl->VtxBuffer.Size);
            },
            false);
    }};

    static Spectrum wave(double base, double depth) {
        Spectrum s(kPixelCount);
        for (std::size_t i = 0; i < s.size(); ++i) {
            s[i] = base + depth * std::sin(static_cast<double>(i) / 40.0);
        }
        return s;
    }

    MainPlotRig() {
        Spectrum w(kPixelCount);
        for (std::size_t i = 0; i < w.size(); ++i) {
            w[i] = 2.0 + 3.0 * static_cast<double>(i) / (kPixelCount - 1);
        }
        app.x_axes = build_x_axes(w, true);
        app.background = wave(100, 20);
        app.reference = wave(1100, 50);
        app.show_background = app.show_reference = true;
        for (std::uint8_t i = 0; i < kTraceCount; ++i) {
            app.traces.current = i;
            store_spectrum(app.traces, wave(300.0 + 100.0 * i, 40));
        }
        app.traces.current = 0;
        app.main_shows_logo = false;
        app.y_modes[YMode::Raw].range = {0, 1200};
        app.y_modes[YMode::Transmission].range = {-0.5, 1.5};
        app.y_modes[YMode::Absorbance].range = {-1, 2};
    }
};

// The spectra keep their screen paths from one frame to the next while nothing about them
// changes: after each change, the next frames must draw what a plot that never saw the state
// before draws, however small the change.
TEST(MainPlotKeptLines, AfterEveryChangeTheFrameDrawsWhatAFreshPlotDraws) {
    auto mode = [](YMode m) { return [m](App& a) { a.y_modes.mode = m; }; };
    const KeptPlotCase cases[] = {
        {"one value of a trace",
         {},
         [](App& a) {
             Spectrum s = *a.traces.traces[2].data;
             s[1000] += 300;
             a.traces.current = 2;
             store_spectrum(a.traces, s);
         }},
        {"two values of a trace swapped",
         {},
         [](App& a) {
             Spectrum s = *a.traces.traces[1].data;
             std::swap(s[100], s[700]);
             a.traces.current = 1;
             store_spectrum(a.traces, s);
         }},
        {"a trace cleared", {}, [](App& a) { a.traces.traces[3].data.reset(); }},
        {"a trace hidden", {}, [](App& a) { a.traces.traces[0].visible = false; }},
        {"another Background in Transmission", mode(YMode::Transmission),
         [](App& a) { a.background = MainPlotRig::wave(150, 20); }},
        {"the Background subtracted from the Reference",
         {},
         [](App& a) { a.subtract_background = true; }},
        {"Raw to Transmission", {}, mode(YMode::Transmission)},
        {"Transmission to Absorbance", mode(YMode::Transmission), mode(YMode::Absorbance)},
        {"the x unit", {}, [](App& a) { a.x_axes.unit = XAxisUnit::Nanometre; }},
        {"the x range",
         {},
         [](App& a) {
             a.x_axes[XAxisUnit::Micrometre].range = {3, 4};
         }},
        {"the y range",
         {},
         [](App& a) {
             a.y_modes.current().range = {200, 900};
         }},
        {"the light theme", {}, [](App& a) { a.dark_mode = false; }},
    };
    expect_kept_plot_draws_as_fresh<MainPlotRig>(cases);
}

// Bytes asked of operator new so far (replaced below for this test program).
std::atomic<std::size_t> g_new_bytes{0};

// A file of a million values a row, shown in another mode than it was written in and with the
// target-range lines, costs its copies and conversions once: a frame after that allocates far
// less than one row of values.
TEST(LoadDataPlotKeptLines, AMillionValuesARowAreNeitherCopiedNorConvertedInEveryFrame) {
    constexpr std::size_t kValues = 1'000'000;
    LoadDataRig rig(kValues);
    rig.app.imported.y_modes.mode = YMode::Transmission;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(rig.ui.context());
    // The program runs without the test item log, which keeps a copy of every point.
    ui::set_item_log_enabled(false);
    ImGui::SetCurrentContext(previous);
    rig.ui.run_frames(2);
    ASSERT_FALSE(rig.drawn.empty());
    const std::size_t before = g_new_bytes;
    rig.ui.run_frames(1);
    EXPECT_LT(g_new_bytes - before, kValues * sizeof(double) / 10);
}

}  // namespace
}  // namespace tarmel

// Allocation is counted, not changed: malloc and free as the library's own operators use them.
// (GCC takes the free below for one of a pointer from the library's operator new.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    tarmel::g_new_bytes += size;
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
