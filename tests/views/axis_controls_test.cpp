/*
 * Drives the y-range and x-range controls through simulated frames, clicks, drags and
 * right-clicks, then checks the application state, the printed messages and what was drawn. The
 * drawing callbacks read the same app object that a test edits, so the usual order is to change
 * the state, run a frame so the widgets react, and then look widgets up or click them. One fixture
 * draws the whole main page and the other draws the Load Data controls with a unit row below them.
 * A few tests call the range rules directly, without a driver.
 */
#include "views/axis_controls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "drawn_text.h"
#include "view_fixture.h"
#include "views/page_frame.h"

namespace tarmel {
namespace {

using testing::constant_spectrum;
using testing::make_test_app;
using testing::UiDriver;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

constexpr double kInf = std::numeric_limits<double>::infinity();

// Wavelengths that span exactly the full μm range, so a fresh range needs no clamping.
Spectrum full_span_wavelengths() {
    Spectrum w(kPixelCount);
    for (std::size_t i = 0; i < w.size(); ++i) {
        w[i] = 1.98 + (5.3 - 1.98) * static_cast<double>(i) / (kPixelCount - 1);
    }
    // In floating point, 1.98 + (5.3 - 1.98) need not give exactly 5.3. Setting the last value by
    // hand keeps the end of the values equal to the end of the full range.
    w.back() = 5.3;
    return w;
}

// The axes come from wavelengths that span the full range, so the fields have nothing to limit in
// the first frames. The tests that expect the x resets to start out disabled depend on this.
App calibrated_app() {
    App app = make_test_app();
    app.x_axes = build_x_axes(full_span_wavelengths(), true);
    app.main_shows_logo = false;
    return app;
}

// The second "Reset" of the Main Panel's group is the x one; the unit row's is the third.
constexpr int kYReset = 0;
// These numbers are zero-based positions among the widgets labelled "Reset". Another button with
// that label drawn earlier on the page would shift them.
constexpr int kXReset = 1;
constexpr int kRowReset = 2;

// The callback reaches app through this, so a test's edits to app are seen by the next frame
// without building a new driver. GoogleTest creates a new fixture object for each test, so edits
// do not carry over from one test to the next.
class MainAxisGroup : public ::testing::Test {
  protected:
    App app = calibrated_app();
    UiDriver ui{[this] { main_page(app); }};
    // Some tests query widgets at once, such as the one that begins by asking whether the x resets
    // are enabled, so the page has to be drawn before the test body starts.
    void SetUp() override { ui.run_frames(2); }
};

// The two rules give opposite answers for the same default range. Raw starts at 0 to 65536, which
// is its stock range, so the main rule has nothing to reset. Its bounds are -10000 to 65536, so
// the Load Data rule still sees a difference.
TEST(YReset, MainPanelRuleKnowsTheStockRangeOfEachLabel) {
    YModes modes = default_y_modes();
    for (const YMode m : {YMode::Raw, YMode::Transmission, YMode::Absorbance}) {
        EXPECT_FALSE(main_y_reset_enabled(modes[m])) << y_mode_text(m);
        EXPECT_TRUE(imported_y_reset_enabled(modes[m])) << y_mode_text(m);
    }
    modes[YMode::Raw].range.max = 900;
    EXPECT_TRUE(main_y_reset_enabled(modes[YMode::Raw]));
    // The range itself is untouched here. The main rule finds the stock range by label, so a label
    // it does not know has nothing to match and the reset becomes available.
    modes[YMode::Transmission].label = "Something else";
    EXPECT_TRUE(main_y_reset_enabled(modes[YMode::Transmission]));
    // The Load Data rule compares with the bounds, NaN counting as different.
    modes[YMode::Absorbance].range = modes[YMode::Absorbance].bounds;
    EXPECT_FALSE(imported_y_reset_enabled(modes[YMode::Absorbance]));
    modes[YMode::Absorbance].range.min = std::nan("");
    EXPECT_TRUE(imported_y_reset_enabled(modes[YMode::Absorbance]));
}

TEST_F(MainAxisGroup, YResetRestoresTheStockRangeOfTheSelectedMode) {
    struct Case {
        YMode mode;
        Range stock;
    };
    const Case cases[] = {
        {YMode::Raw, {0, 65536}},
        {YMode::Transmission, {0, 1.1}},
        {YMode::Absorbance, {-0.1, 3.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(y_mode_text(c.mode));
        app.y_modes.mode = c.mode;
        ui.run_frames(1);
        EXPECT_EQ(ui.enabled("Reset", kYReset), false);
        app.y_modes[c.mode].range = {0.2, 0.5};
        // For the other two modes, Raw at 0 to 900 is the witness that their reset leaves it
        // alone. In the Raw case this line changes the selected range itself, which becomes 0.2 to
        // 900 before the reset.
        app.y_modes[YMode::Raw].range.max = 900;
        ui.run_frames(1);
        ASSERT_EQ(ui.enabled("Reset", kYReset), true);
        // Capturing starts right before the click because the output is compared as a whole: any
        // other text printed during the click would fail the test as well.
        CaptureStdout();
        ASSERT_TRUE(ui.click("Reset", kYReset));
        EXPECT_EQ(GetCapturedStdout(), "Reset y-axis to full range.\n");
        EXPECT_EQ(app.y_modes[c.mode].range, c.stock);
        // Only the selected mode's range is reset.
        if (c.mode != YMode::Raw) {
            EXPECT_EQ(app.y_modes[YMode::Raw].range, (Range{0, 900}));
        }
        app.y_modes[YMode::Raw].range = {0, 65536};
    }
}

TEST_F(MainAxisGroup, YRangeFieldsStayWithinTheBoundsAndOneStepApart) {
    struct Case {
        YMode mode;
        Range set;
        Range expected;
    };
    // The minimum is limited to between the lower bound and the maximum less one step, and the
    // step is 100 for Raw and 0.01 for the other modes. So 65500 with a maximum of 65536 drops to
    // 65436, and 0.5 with a maximum of 0.5 drops to 0.49. Values outside the bounds, such as
    // -20000 and 70000, end at -10000 and 65536.
    const Case cases[] = {
        {YMode::Raw, {-20000, 70000}, {-10000, 65536}},
        {YMode::Raw, {65500, 65536}, {65436, 65536}},
        {YMode::Transmission, {-5, 20}, {0, 10}},
        {YMode::Transmission, {0.5, 0.5}, {0.49, 0.5}},
        {YMode::Absorbance, {-5, 5}, {-4, 4}},
        // The min field is drawn first, so a crossed pair moves the minimum.
        {YMode::Absorbance, {-0.1, -0.5}, {-0.51, -0.5}},
    };
    for (const Case& c : cases) {
        app.y_modes.mode = c.mode;
        app.y_modes.current().range = c.set;
        ui.run_frames(1);
        // A bound found by subtracting a step, such as 0.5 - 0.01, need not be the same double as
        // the literal 0.49, hence the small tolerance.
        EXPECT_NEAR(app.y_modes.current().range.min, c.expected.min, 1e-9);
        EXPECT_NEAR(app.y_modes.current().range.max, c.expected.max, 1e-9);
    }
}

// Raw is shown without decimals and the other modes with three, so 0.0123456 reads "0.012". All
// the ranges lie within the bounds and more than a step apart, so the limiting of the fields
// leaves them alone and the last check sees only the effect of formatting.
TEST_F(MainAxisGroup, BothYRangeFieldsShowTheDecimalsOfTheMode) {
    struct Case {
        YMode mode;
        Range range;
        const char* min_text;
        const char* max_text;
    };
    const Case cases[] = {
        {YMode::Raw, {0, 65536}, "0", "65536"},
        {YMode::Raw, {-250, 1234}, "-250", "1234"},
        {YMode::Transmission, {0, 1.1}, "0.000", "1.100"},
        {YMode::Transmission, {0.0123456, 0.9}, "0.012", "0.900"},
        {YMode::Absorbance, {-0.1, 3.0}, "-0.100", "3.000"},
    };
    for (const Case& c : cases) {
        app.y_modes.mode = c.mode;
        app.y_modes.current().range = c.range;
        ui.run_frames(1);
        ASSERT_NE(ui.find("y_min"), nullptr);
        EXPECT_EQ(ui.find("y_min")->value, c.min_text) << y_mode_text(c.mode);
        EXPECT_EQ(ui.find("y_max")->value, c.max_text) << y_mode_text(c.mode);
        // Showing fewer decimals leaves the range as it was.
        EXPECT_EQ(app.y_modes.current().range, c.range);
    }
}

// Each trace mode starts with its own range, shown in the fields and by the plot under the
// mode's axis title, whose cross-hair reads values with the mode's decimals.
TEST_F(MainAxisGroup, EachTraceModeStartsWithItsRangeTitleAndReadout) {
    struct Case {
        const char* mode;
        const char* title;
        const char* min_text;
        const char* max_text;
        std::size_t decimals;
    };
    const Case cases[] = {
        {"Raw", "Pixel Counts", "0", "65536", 0},
        {"Transmission", "Transmission", "0.000", "1.100", 3},
        {"Absorbance", "Absorbance", "-0.100", "3.000", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(ui.click(c.mode));
        ui.run_frames(1);
        EXPECT_EQ(ui.find("y_min")->value, c.min_text);
        EXPECT_EQ(ui.find("y_max")->value, c.max_text);
        const ui::ItemRecord* plot = ui.find("plot");
        ASSERT_NE(plot, nullptr);
        ui.move_mouse(plot->center());
        ui.run_frames(1);
        // Looked up again so that the position and the texts belong to the frame drawn with the
        // mouse over the plot, which is the one that has the cross-hair readout.
        plot = ui.find("plot");
        ASSERT_NE(plot, nullptr);
        // The title stands on its side at the plot's left edge, left of the tick labels.
        std::string title = c.title;
        // The drawn text is compared without spaces, so "Pixel Counts" has to match as
        // "PixelCounts".
        std::erase(title, ' ');
        EXPECT_EQ(testing::drawn_text(ui, plot->min, {plot->min.x + 25, plot->max.y}), title);
        ASSERT_NE(plot->plot, nullptr);
        std::string readout;
        for (const ui::PlotText& t : plot->plot->texts) {
            if (t.text.starts_with("x = ")) {
                readout = t.text;
            }
        }
        const std::size_t y = readout.find("y = ");
        ASSERT_NE(y, std::string::npos) << readout;
        // The search starts at "y = " so that a decimal point in the x value is not counted. The y
        // value has to end the text: for "y = 0.550" three characters follow the point, and
        // without a point the count is 0.
        const std::size_t point = readout.find('.', y);
        EXPECT_EQ(point == std::string::npos ? 0 : readout.size() - point - 1, c.decimals)
            << readout;
    }
}

TEST_F(MainAxisGroup, AutoscaleTakesTheCurrentTraceAndIgnoresAnEmptyResult) {
    app.y_modes[YMode::Raw].range = {100, 900};
    // The current trace is hidden: the empty result leaves the range alone.
    ASSERT_TRUE(ui.click("Autoscale Y"));
    EXPECT_EQ(app.y_modes[YMode::Raw].range, (Range{100, 900}));

    Spectrum s = constant_spectrum(1000);
    s[10] = 3000;
    store_spectrum(app.traces, s);
    ASSERT_TRUE(ui.click("Autoscale Y"));
    // The range starts at 0 although the smallest count is 1000, and it ends at the single peak of
    // 3000. The Load Data autoscale differs here, as it starts at the smallest value.
    EXPECT_EQ(app.y_modes[YMode::Raw].range, (Range{0, 3000}));

    // Absorbance starts at 0 whatever the smallest value; values all at or below 0 give no
    // interval and leave the range as it was.
    app.y_modes.mode = YMode::Absorbance;
    // With a background of 0 and a reference of 1000, a spectrum of 10 transmits 10 / 1000 = 0.01,
    // and -log10(0.01) is 2.
    app.background = constant_spectrum(0);
    app.reference = constant_spectrum(1000);
    store_spectrum(app.traces, constant_spectrum(10));  // absorbance 2
    ASSERT_TRUE(ui.click("Autoscale Y"));
    EXPECT_NEAR(app.y_modes[YMode::Absorbance].range.min, 0.0, 0);
    EXPECT_NEAR(app.y_modes[YMode::Absorbance].range.max, 2.0, 1e-12);
    // This has to follow the checks above, because the 2.0 expected afterwards is the maximum that
    // the previous autoscale installed. Here the ratio is 1000 / 1000 = 1, whose logarithm is
    // zero.
    store_spectrum(app.traces, constant_spectrum(1000));  // absorbance -0
    ASSERT_TRUE(ui.click("Autoscale Y"));
    EXPECT_NEAR(app.y_modes[YMode::Absorbance].range.max, 2.0, 1e-12);
}

TEST_F(MainAxisGroup, XResetRestoresAllFourUnits) {
    EXPECT_EQ(ui.enabled("Reset", kXReset), false);
    EXPECT_EQ(ui.enabled("Reset", kRowReset), false);
    // The four ranges do not describe the same stretch of the axis. What matters is that each
    // differs from its own full range, so the loop below notices a unit that the reset leaves out.
    app.x_axes[XAxisUnit::Micrometre].range = {3.0, 4.0};
    app.x_axes[XAxisUnit::Pixel].range = {10, 20};
    app.x_axes[XAxisUnit::Wavenumber].range = {3000, 3100};
    app.x_axes[XAxisUnit::Nanometre].range = {3000, 3100};
    ui.run_frames(1);
    ASSERT_EQ(ui.enabled("Reset", kXReset), true);
    CaptureStdout();
    ASSERT_TRUE(ui.click("Reset", kXReset));
    EXPECT_EQ(GetCapturedStdout(), "Reset x-axis to full range.\n");
    for (const XAxis& axis : app.x_axes.axes) {
        EXPECT_EQ(axis.range, axis.full_range) << axis.name;
    }
    EXPECT_EQ(app.x_axes.unit, XAxisUnit::Micrometre);
}

// An instrument whose wavelengths (2.0 to 5.4 μm) do not span the full range (1.98 to 5.3 μm):
// the fields bring the full range within the values, and that is also what Reset installs, so
// Reset is offered only when pressing it changes something that lasts.
TEST(XResetWithAShorterInstrument, IsOfferedOnlyWhenPressingItChangesSomethingThatLasts) {
    Spectrum w(kPixelCount);
    for (std::size_t i = 0; i < w.size(); ++i) {
        w[i] = 2.0 + 3.4 * static_cast<double>(i) / (kPixelCount - 1);
    }
    w.back() = 5.4;
    struct Case {
        XAxisUnit unit;
        Range shown;  // after the first frames, and after every Reset
        double edited_max;
    };
    // Each shown range is the overlap of the full range and the instrument's values. In μm, 1.98
    // to 5.3 and 2.0 to 5.4 leave 2.0 to 5.3, and nm is 1000 times that. In cm⁻¹, 10000 / μm swaps
    // the ends, so 5.3 gives the lower limit and 2.0 gives 5000. Pixels are not shortened and keep
    // 0 to 2047.
    const Case cases[] = {
        {XAxisUnit::Micrometre, {2.0, 5.3}, 4.0},
        {XAxisUnit::Nanometre, {2000, 5300}, 4000},
        {XAxisUnit::Wavenumber, {10000 / 5.3, 5000}, 3000},
        {XAxisUnit::Pixel, {0, 2047}, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(x_unit_text(c.unit));
        // Each case gets its own app and driver, so an edit or reset made in one unit cannot
        // affect the next case. The driver is declared after the app because its callback holds a
        // reference to it.
        App app = calibrated_app();
        app.x_axes = build_x_axes(w, true);
        app.x_axes.unit = c.unit;
        UiDriver ui([&] { main_page(app); });
        ui.run_frames(2);
        EXPECT_EQ(app.x_axes.current().range, c.shown);
        EXPECT_EQ(app.x_axes.current().range, x_reset_range(app.x_axes, c.unit));
        EXPECT_EQ(ui.enabled("Reset", kXReset), false);
        EXPECT_EQ(ui.enabled("Reset", kRowReset), false);
        // Right-clicking the unit face is another way to reset. The empty output shows that it
        // follows the same condition as the disabled buttons.
        CaptureStdout();
        ASSERT_TRUE(ui.right_click("x-axis-unit"));
        EXPECT_EQ(GetCapturedStdout(), "");

        // An edit is undone by Reset, in every unit, and nothing moves afterwards.
        app.x_axes.current().range.max = c.edited_max;
        ui.run_frames(1);
        EXPECT_EQ(ui.enabled("Reset", kXReset), true);
        EXPECT_EQ(ui.enabled("Reset", kRowReset), true);
        CaptureStdout();
        ASSERT_TRUE(ui.click("Reset", kXReset));
        EXPECT_EQ(GetCapturedStdout(), "Reset x-axis to full range.\n");
        ui.run_frames(2);
        EXPECT_EQ(app.x_axes.current().range, c.shown);
        for (const XAxisUnit u : {XAxisUnit::Micrometre, XAxisUnit::Pixel, XAxisUnit::Wavenumber,
                                  XAxisUnit::Nanometre}) {
            EXPECT_EQ(app.x_axes[u].range, x_reset_range(app.x_axes, u)) << x_unit_text(u);
        }
        EXPECT_EQ(ui.enabled("Reset", kXReset), false);
        EXPECT_EQ(ui.enabled("Reset", kRowReset), false);
    }
}

TEST_F(MainAxisGroup, EditedXBoundsAreClampedToTheValuesAndSynchronised) {
    // Below the first wavelength: the field brings it inside and the other units follow.
    app.x_axes[XAxisUnit::Micrometre].range = {1.0, 4.0};
    // These minimums start at values that do not fit, so they can only become 0 and 1980 by
    // following the micrometre field. It raises 1.0 to 1.98, the first pixel's wavelength, which
    // is pixel 0 and 1980 nm.
    app.x_axes[XAxisUnit::Pixel].range = {500, 2047};
    app.x_axes[XAxisUnit::Nanometre].range = {2500, 5300};
    ui.run_frames(1);
    EXPECT_DOUBLE_EQ(app.x_axes[XAxisUnit::Micrometre].range.min, 1.98);
    EXPECT_EQ(app.x_axes[XAxisUnit::Pixel].range.min, 0);
    EXPECT_DOUBLE_EQ(app.x_axes[XAxisUnit::Nanometre].range.min, 1980);

    // In cm⁻¹ the lower limit is the last pixel's wavenumber, the upper one the first pixel's.
    app.x_axes.unit = XAxisUnit::Wavenumber;
    app.x_axes[XAxisUnit::Wavenumber].range = {0, 1e6};
    ui.run_frames(1);
    // Wavenumbers fall as wavelengths rise: 10000 / 1.98 is about 5051 at the first pixel and
    // 10000 / 5.3 about 1887 at the last. That is why back() is the minimum and front() the
    // maximum.
    const Spectrum& k = app.x_axes[XAxisUnit::Wavenumber].values;
    EXPECT_DOUBLE_EQ(app.x_axes[XAxisUnit::Wavenumber].range.min, k.back());
    EXPECT_DOUBLE_EQ(app.x_axes[XAxisUnit::Wavenumber].range.max, k.front());
}

TEST_F(MainAxisGroup, DraggingTheMaxFieldMovesTheOtherUnits) {
    app.x_axes.unit = XAxisUnit::Pixel;
    ui.run_frames(1);
    const ui::ItemRecord* field = ui.find("x_max");  // the side panel's
    ASSERT_NE(field, nullptr);
    const ImVec2 from = field->center();
    ui.drag(from, {from.x - 40, from.y});
    const double pixel_max = app.x_axes[XAxisUnit::Pixel].range.max;
    ASSERT_LT(pixel_max, 2047);
    // A drag can leave a fractional pixel, and an upper bound is carried to the other units from
    // the next whole pixel, so 1999.4 would use index 2000. The assertion above keeps the index at
    // 2047 or below, the last valid one. Wavenumbers run the other way, so the pixel maximum sets
    // their minimum.
    const auto v = static_cast<std::size_t>(std::ceil(pixel_max));
    EXPECT_DOUBLE_EQ(app.x_axes[XAxisUnit::Micrometre].range.max,
                     app.x_axes[XAxisUnit::Micrometre].values[v]);
    EXPECT_DOUBLE_EQ(app.x_axes[XAxisUnit::Wavenumber].range.min,
                     app.x_axes[XAxisUnit::Wavenumber].values[v]);
}

TEST_F(MainAxisGroup, WavelengthUnitsNeedACalibrationWhileADeviceIsOpen) {
    app.connected = true;
    app.has_calibration = false;
    ui.run_frames(1);
    EXPECT_EQ(ui.enabled("Pixels"), true);
    for (const char* unit : {"μm", "cm⁻¹", "nm"}) {
        EXPECT_EQ(ui.enabled(unit), false) << unit;
        EXPECT_EQ(ui.hover_text(unit), "Missing device x-axis") << unit;
    }
    ASSERT_TRUE(ui.click("Pixels"));
    EXPECT_EQ(app.x_axes.unit, XAxisUnit::Pixel);
    // The result of the click is not asserted, since the button is disabled. What counts is that
    // the unit stays on pixels.
    ui.click("nm");
    EXPECT_EQ(app.x_axes.unit, XAxisUnit::Pixel);

    // Without a device the whole side panel is greyed out, so the group is drawn on its own.
    app.connected = false;
    UiDriver group([&] {
        ui::Panel central = ui::Panel::central();
        ui::Grid grid("grid", 2);
        main_axis_controls(app);
    });
    group.run_frames(1);
    // has_calibration is still false at this point, so the enabled buttons show that a missing
    // calibration blocks these units only in combination with an open device.
    EXPECT_EQ(group.enabled("nm"), true);
    EXPECT_EQ(group.enabled("μm"), true);
    app.connected = true;
    app.has_calibration = true;
    ui.run_frames(1);
    ASSERT_TRUE(ui.click("nm"));
    EXPECT_EQ(app.x_axes.unit, XAxisUnit::Nanometre);
    // The choice was made by a click, so another frame is drawn before asking whether the button
    // shows as checked.
    ui.run_frames(1);
    EXPECT_EQ(ui.checked("nm"), true);
    EXPECT_EQ(ui.find("nm")->enabled, true);
}

TEST_F(MainAxisGroup, UnitRowBelowThePlot) {
    struct Case {
        XAxisUnit unit;
        const char* face;
    };
    for (const Case c :
         {Case{XAxisUnit::Micrometre, "Wavelength [μm]"}, Case{XAxisUnit::Pixel, "Pixel"},
          Case{XAxisUnit::Wavenumber, "Wavelength [cm⁻¹]"},
          Case{XAxisUnit::Nanometre, "Wavelength [nm]"}}) {
        // The last case leaves nanometres selected, and the rest of the test relies on it: it
        // edits the nanometre range to enable the reset and expects the unit to be unchanged
        // afterwards.
        app.x_axes.unit = c.unit;
        ui.run_frames(1);
        EXPECT_EQ(ui.find("x-axis-unit")->value, c.face);
    }

    // Right-clicking the face restores the full ranges, but only when they differ.
    CaptureStdout();
    ASSERT_TRUE(ui.right_click("x-axis-unit"));
    EXPECT_EQ(GetCapturedStdout(), "");
    app.x_axes[XAxisUnit::Nanometre].range = {3000, 4000};
    app.x_axes[XAxisUnit::Pixel].range = {3, 4};
    ui.run_frames(1);
    EXPECT_EQ(ui.enabled("Reset", kRowReset), true);
    CaptureStdout();
    ASSERT_TRUE(ui.right_click("x-axis-unit"));
    EXPECT_EQ(GetCapturedStdout(), "Reset x-axis to full range.\n");
    EXPECT_EQ(app.x_axes[XAxisUnit::Pixel].range, (Range{0, 2047}));
    EXPECT_EQ(app.x_axes.unit, XAxisUnit::Nanometre);

    // The range is edited again because the right-click has already restored it, which would leave
    // the button disabled.
    app.x_axes[XAxisUnit::Nanometre].range = {3000, 4000};
    ui.run_frames(1);
    CaptureStdout();
    ASSERT_TRUE(ui.click("Reset", kRowReset));
    EXPECT_EQ(GetCapturedStdout(), "Reset x-axis to full range.\n");
    EXPECT_EQ(app.x_axes[XAxisUnit::Nanometre].range, (Range{1980, 5300}));
}

TEST_F(MainAxisGroup, UnitListDisablesWavelengthsOfAnUncalibratedDevice) {
    app.has_calibration = false;
    ui.run_frames(1);
    ASSERT_TRUE(ui.click("x-axis-unit"));
    // The entries belong to the opened list, so a frame is drawn after the click before they are
    // looked up. "Pixel" is the list entry, while the side panel's button is labelled "Pixels".
    ui.run_frames(1);
    EXPECT_EQ(ui.enabled("Pixel"), true);
    for (const char* entry : {"Wavelength [μm]", "Wavelength [cm⁻¹]", "Wavelength [nm]"}) {
        EXPECT_EQ(ui.enabled(entry), false) << entry;
    }
    EXPECT_EQ(ui.hover_text("Wavelength [nm]"), "Missing device x-axis");
    // The range fields and the reset stay usable.
    EXPECT_EQ(ui.enabled("x_min", 1), true);
    ASSERT_TRUE(ui.click("Pixel"));
    EXPECT_EQ(app.x_axes.unit, XAxisUnit::Pixel);
}

// The Load Data group, drawn into its grid as the Load Data side panel does, and a unit row on
// the plot axes.
class ImportedAxisGroup : public ::testing::Test {
  protected:
    App app = calibrated_app();
    UiDriver ui{[this] {
        ui::Panel central = ui::Panel::central();
        {
            ui::Grid grid("grid", 2);
            imported_axis_controls(app);
        }
        x_unit_row(app.imported.plot_x_axes, "Missing wavelength data",
                   app.imported.has_wavelength);
    }};
    void SetUp() override {
        app.imported.plot_x_axes = build_x_axes(full_span_wavelengths(), true);
        // The imported data holds two separate sets of axes that start out equal here. The unit
        // row is given only the plot axes, so a change of unit in the file axes has to come from
        // the Load Data controls.
        app.imported.x_axes = app.imported.plot_x_axes;
        ui.run_frames(1);
    }
};

TEST_F(ImportedAxisGroup, YResetIsEnabledAtTheStockRange) {
    EXPECT_EQ(ui.enabled("Reset", kYReset), true);
    // These are the bounds of Raw. Reaching them, not the stock range of 0 to 65536, is what
    // disables this reset.
    app.imported.y_modes.current().range = {-10000, 65536};
    ui.run_frames(1);
    EXPECT_EQ(ui.enabled("Reset", kYReset), false);
}

// The two kinds of field are drawn by drivers of their own. The fixture's driver draws the unit
// row in the same frame, and that would pull a crossed range apart before it could be checked.
TEST_F(ImportedAxisGroup, SidePanelFieldsMayCrossButTheUnitRowKeepsThemApart) {
    XAxes& axes = app.imported.plot_x_axes;
    axes.unit = XAxisUnit::Pixel;
    // Drawn alone, the side panel's fields limit each bound by the values only.
    UiDriver side([&] {
        ui::Panel central = ui::Panel::central();
        imported_x_range_fields(axes);
    });
    axes[XAxisUnit::Pixel].range = {1500, 1000};
    side.run_frames(1);
    EXPECT_EQ(axes[XAxisUnit::Pixel].range, (Range{1500, 1000}));
    // Each bound keeps a step of 10 from the far end of the values but ignores the other bound.
    // The minimum of 3000 drops to 2047 - 10 = 2037 and the maximum of -5 rises to 0 + 10 = 10,
    // which leaves the pair crossed.
    axes[XAxisUnit::Pixel].range = {3000, -5};
    side.run_frames(1);
    EXPECT_EQ(axes[XAxisUnit::Pixel].range, (Range{2037, 10}));

    axes[XAxisUnit::Pixel].range = {1500, 1000};
    UiDriver row([&] {
        ui::Panel central = ui::Panel::central();
        x_unit_row(axes, "Missing wavelength data", true);
    });
    // The unit row limits the minimum by the current maximum, so 1500 becomes 1000 - 10 = 990 and
    // the maximum stays at 1000.
    row.run_frames(1);
    EXPECT_EQ(axes[XAxisUnit::Pixel].range, (Range{990, 1000}));
}

TEST_F(ImportedAxisGroup, UnitChoiceFollowsTheFileAndCarriesTheFileAxes) {
    app.imported.has_wavelength = false;
    ui.run_frames(1);
    EXPECT_EQ(ui.enabled("μm"), false);
    EXPECT_EQ(ui.hover_text("cm⁻¹"), "Missing wavelength data");
    ASSERT_TRUE(ui.click("Pixels"));
    EXPECT_EQ(app.imported.plot_x_axes.unit, XAxisUnit::Pixel);
    EXPECT_EQ(app.imported.x_axes.unit, XAxisUnit::Pixel);

    app.imported.has_wavelength = true;
    ui.run_frames(1);
    ASSERT_TRUE(ui.click("cm⁻¹"));
    EXPECT_EQ(app.imported.x_axes.unit, XAxisUnit::Wavenumber);
}

TEST_F(ImportedAxisGroup, AutoscaleUsesTheLiveSpectrumAndKeepsTheRangeWithoutData) {
    YModes& modes = app.imported.y_modes;
    modes.current().range = {500, 5000};
    ASSERT_TRUE(ui.click("Autoscale Y"));
    EXPECT_EQ(modes.current().range, (Range{500, 5000}));  // (+inf, -inf) is not installed

    Spectrum live = constant_spectrum(200);
    live[3] = 1200;
    // The infinite value makes the largest value infinite, so the range ends at Raw's upper bound
    // of 65536 and not at 1200. The lower end is the smallest value, 200.
    live[4] = kInf;
    app.latest_spectrum = live;
    ASSERT_TRUE(ui.click("Autoscale Y"));
    EXPECT_EQ(modes.current().range, (Range{200, 65536}));
}

}  // namespace
}  // namespace tarmel

namespace tarmel {
namespace {

// GoogleTest runs suites whose names end in DeathTest before the others, so the suffix should be
// kept. EXPECT_DEATH runs the call in a child process and matches the message against its error
// output.
TEST(XValueSpanDeathTest, AnAxisWithoutValuesStopsTheProgram) {
    XAxes axes = build_x_axes(Spectrum(kPixelCount, 3.0), true);
    // Equal values are still a valid span, here 3.0 to 3.0; only an axis with no values at all
    // ends the program. The micrometre axis is the one to empty because it is the selected unit.
    EXPECT_EQ(x_value_span(axes), (std::pair<double, double>{3.0, 3.0}));
    axes[XAxisUnit::Micrometre].values.clear();
    EXPECT_DEATH(x_value_span(axes), "x axis without values");
}

}  // namespace
}  // namespace tarmel
