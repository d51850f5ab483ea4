/*
 * Pins how the x axis of a spectrum is built, reset and kept consistent across micrometres,
 * pixels, wavenumbers and nanometres. build_x_axes turns a wavelength array and a sensor class
 * into one axis per unit. Tests then edit one bound, name its unit through axes.unit and call
 * sync_x_axis_ranges, which carries the edit to the other units. Wavenumber runs opposite to
 * wavelength, so a minimum in one becomes a maximum in the other. Ramps of 2048 or 512 points
 * supply known numbers, including the case of fewer wavelengths than pixels.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "model/x_axes.h"

namespace {

using tarmel::Range;
using tarmel::Spectrum;
using tarmel::XAxes;
using tarmel::XAxisUnit;

constexpr XAxisUnit kUm = XAxisUnit::Micrometre;
constexpr XAxisUnit kPx = XAxisUnit::Pixel;
constexpr XAxisUnit kCm = XAxisUnit::Wavenumber;
constexpr XAxisUnit kNm = XAxisUnit::Nanometre;

// 2.0 μm at pixel 0, exactly 3.0 μm at pixel 612, rising by 1/612 μm per pixel.
Spectrum rising_wavelengths(std::size_t n) {
    Spectrum w(n);
    for (std::size_t i = 0; i < n; ++i) {
        // At i = 612 the quotient is exactly 1, so the element is exactly 3.0 and a search for 3.0
        // must land on pixel 612 without rounding doubt.
        w[i] = 2.0 + static_cast<double>(i) / 612.0;
    }
    return w;
}

TEST(XAxes, BuildPerSensorClass) {
    struct Case {
        bool sensor_class_100;
        Range um, px, cm, nm;
    };
    // The full ranges come from the sensor class and not from the wavelengths, which run from 2.0
    // to 5.2 for both rows. Wavenumber bounds are 10000 divided by the opposite micrometre bound:
    // 10000 / 5.3 = 1886.79 is the minimum and 10000 / 1.98 = 5050.5 the maximum.
    const Case cases[] = {
        {true,
         {1.98, 5.3},
         {0.0, 2047.0},
         {1886.7924528301887, 5050.50505050505},
         {1980.0, 5300.0}},
        {false, {7.5, 12.5}, {0.0, 2047.0}, {800.0, 1333.3333333333333}, {7500.0, 12500.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sensor_class_100);
        Spectrum w(2048);
        for (std::size_t i = 0; i < w.size(); ++i) {
            w[i] = 2.0 + 3.2 * static_cast<double>(i) / 2047.0;
        }
        const XAxes axes = tarmel::build_x_axes(w, c.sensor_class_100);
        EXPECT_EQ(axes.unit, kUm);
        const std::pair<XAxisUnit, Range> expected[] = {
            {kUm, c.um}, {kPx, c.px}, {kCm, c.cm}, {kNm, c.nm}};
        for (const auto& [unit, range] : expected) {
            SCOPED_TRACE(axes[unit].name);
            EXPECT_DOUBLE_EQ(axes[unit].full_range.min, range.min);
            EXPECT_DOUBLE_EQ(axes[unit].full_range.max, range.max);
            EXPECT_EQ(axes[unit].range, axes[unit].full_range);
            EXPECT_EQ(axes[unit].values.size(), 2048u);
        }
        EXPECT_EQ(axes[kUm].values, w);
        EXPECT_EQ(axes[kPx].values.front(), 0.0);
        EXPECT_EQ(axes[kPx].values.back(), 2047.0);
        EXPECT_DOUBLE_EQ(axes[kCm].values.front(), 5000.0);
        EXPECT_NEAR(axes[kCm].values.back(), 1923.0769, 1e-4);
        EXPECT_DOUBLE_EQ(axes[kNm].values.back(), 5200.0);
    }
}

TEST(XAxes, NamesDecimalsAndSteps) {
    const XAxes axes = tarmel::build_x_axes(Spectrum(2048, 0.0), true);
    struct Case {
        XAxisUnit unit;
        const char* name;
        unsigned decimals;
        double step;
    };
    const Case cases[] = {{kUm, "μm", 3, 0.01},
                          {kPx, "Pixel", 0, 10.0},
                          {kCm, "cm⁻¹", 0, 10.0},
                          {kNm, "nm", 0, 10.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(axes[c.unit].name, c.name);
        EXPECT_EQ(axes[c.unit].decimals, c.decimals);
        EXPECT_EQ(axes[c.unit].step, c.step);
    }
    // The zero wavelengths before any device: wavenumbers are infinite, ranges stay constant.
    EXPECT_EQ(axes[kCm].values[0], std::numeric_limits<double>::infinity());
    EXPECT_EQ(axes[kNm].values[0], 0.0);
}

TEST(XAxes, ShortWavelengthArrayKeepsAFullPixelAxis) {
    // The pixel axis keeps 2048 positions, so pixels from 512 upwards have no wavelength of their
    // own; the short-axis sync cases below build on this.
    const XAxes axes = tarmel::build_x_axes(rising_wavelengths(512), true);
    EXPECT_EQ(axes[kPx].values.size(), 2048u);
    EXPECT_EQ(axes[kUm].values.size(), 512u);
    EXPECT_EQ(axes[kCm].values.size(), 512u);
    EXPECT_EQ(axes[kNm].values.size(), 512u);
}

TEST(XAxes, RebuildResetsUnitAndRanges) {
    XAxes axes = tarmel::build_x_axes(rising_wavelengths(2048), true);
    // Unit and range are edited first, so the checks can tell a real reset from values that never
    // moved. The sensor class changes too, hence 7500 to 12500 and not 1980 to 5300.
    axes.unit = kNm;
    axes[kNm].range = {3000.0, 4000.0};
    axes = tarmel::build_x_axes(rising_wavelengths(2048), false);
    EXPECT_EQ(axes.unit, kUm);
    EXPECT_EQ(axes[kNm].range, (Range{7500.0, 12500.0}));
}

TEST(XAxes, WavelengthSpanIsFirstAndLastValue) {
    const XAxes axes = tarmel::build_x_axes(Spectrum{2.5, 3.0, 4.75}, true);
    EXPECT_EQ(tarmel::wavelength_span(axes), (std::pair{2.5, 4.75}));
    // An empty array breaks a precondition and ends the process; the death test runs the statement
    // in a child process and looks for "empty" in its error output.
    EXPECT_DEATH(tarmel::wavelength_span(tarmel::build_x_axes(Spectrum{}, true)), "empty");
}

// One bound set by the caller, then which bounds of the other units must move.
struct SyncCase {
    const char* what;
    std::size_t wavelengths;
    XAxisUnit unit;
    // Passed on as is to sync_x_axis_ranges; exactly "min" selects the minimum, while other text
    // such as "MIN" is taken as the maximum.
    std::string which;
    double b;
    // (unit, true for min / false for max, expected value); every other bound stays.
    std::vector<std::tuple<XAxisUnit, bool, double>> moved;
};

// Returns a reference, so the same helper sets the edited bound, writes the expected ones and
// reads the results.
double& bound(XAxes& axes, XAxisUnit unit, bool min) {
    return min ? axes[unit].range.min : axes[unit].range.max;
}

std::vector<SyncCase> sync_cases() {
    const Spectrum w = rising_wavelengths(2048);
    const Spectrum cm = tarmel::reciprocal_scaled(w, 10000.0);
    const Spectrum s = rising_wavelengths(512);
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    // Micrometres, nanometres and wavenumbers convert by arithmetic, but a pixel is found by
    // searching the values. From wavelengths and from pixels, the rows expect the first value at
    // or above the bound: pixel 100.4 gives 101. From wavenumbers, which fall, they expect the
    // last value still at or above it: halfway between cm[99] and cm[100] gives 99. When nothing
    // matches, index 0 is used, as with 10.0 μm, which exceeds the last value of about 5.34, or
    // with NaN, for which such comparisons are false.
    return {
        {"μm min",
         2048,
         kUm,
         "min",
         3.0,
         {{kPx, true, 612.0}, {kCm, false, 10000.0 / 3.0}, {kNm, true, 3000.0}}},
        {"μm max",
         2048,
         kUm,
         "max",
         3.0,
         {{kPx, false, 612.0}, {kCm, true, 10000.0 / 3.0}, {kNm, false, 3000.0}}},
        {"μm beyond every value",
         2048,
         kUm,
         "min",
         10.0,
         {{kPx, true, 0.0}, {kCm, false, 1000.0}, {kNm, true, 10000.0}}},
        {"nm min",
         2048,
         kNm,
         "min",
         3000.0,
         {{kUm, true, 3.0}, {kPx, true, 612.0}, {kCm, false, 10000000.0 / 3000.0}}},
        {"nm max",
         2048,
         kNm,
         "max",
         3000.0,
         {{kUm, false, 3.0}, {kPx, false, 612.0}, {kCm, true, 10000000.0 / 3000.0}}},
        {"cm max at pixel 12",
         2048,
         kCm,
         "max",
         cm[12],
         {{kUm, true, 10000.0 / cm[12]}, {kPx, true, 12.0}, {kNm, true, 10000000.0 / cm[12]}}},
        {"cm min at pixel 2000",
         2048,
         kCm,
         "min",
         cm[2000],
         {{kUm, false, 10000.0 / cm[2000]},
          {kPx, false, 2000.0},
          {kNm, false, 10000000.0 / cm[2000]}}},
        {"cm between pixels",
         2048,
         kCm,
         "min",
         (cm[99] + cm[100]) / 2.0,
         {{kUm, false, 10000.0 / ((cm[99] + cm[100]) / 2.0)},
          {kPx, false, 99.0},
          {kNm, false, 10000000.0 / ((cm[99] + cm[100]) / 2.0)}}},
        {"cm above every value",
         2048,
         kCm,
         "min",
         1e9,
         {{kUm, false, 1e-5}, {kPx, false, 0.0}, {kNm, false, 0.01}}},
        {"pixel max rounds up",
         2048,
         kPx,
         "max",
         100.4,
         {{kUm, false, w[101]}, {kCm, true, cm[101]}, {kNm, false, w[101] * 1000.0}}},
        {"pixel min",
         2048,
         kPx,
         "min",
         0.0,
         {{kUm, true, w[0]}, {kCm, false, cm[0]}, {kNm, true, w[0] * 1000.0}}},
        {"any other text acts as max",
         2048,
         kPx,
         "MIN",
         2047.0,
         {{kUm, false, w[2047]}, {kCm, true, cm[2047]}, {kNm, false, w[2047] * 1000.0}}},
        {"pixel NaN finds nothing",
         2048,
         kPx,
         "min",
         kNaN,
         {{kUm, true, w[0]}, {kCm, false, cm[0]}, {kNm, true, w[0] * 1000.0}}},
        // Past the end of a short wavelength array its last value stands in.
        {"pixel past short axis",
         512,
         kPx,
         "max",
         1000.0,
         {{kUm, false, s[511]}, {kCm, true, 10000.0 / s[511]}, {kNm, false, s[511] * 1000.0}}},
        {"last pixel, short axis",
         512,
         kPx,
         "min",
         2047.0,
         {{kUm, true, s[511]}, {kCm, false, 10000.0 / s[511]}, {kNm, true, s[511] * 1000.0}}},
        {"pixel inside short axis",
         512,
         kPx,
         "min",
         300.0,
         {{kUm, true, s[300]}, {kCm, false, 10000.0 / s[300]}, {kNm, true, s[300] * 1000.0}}},
    };
}

TEST(XAxes, SyncMovesTheMatchingBoundsOfTheOtherUnits) {
    for (const SyncCase& c : sync_cases()) {
        SCOPED_TRACE(c.what);
        XAxes axes = tarmel::build_x_axes(rising_wavelengths(c.wavelengths), true);
        axes.unit = c.unit;
        bound(axes, c.unit, c.which == "min") = c.b;
        // Copied after the edit, so the edited bound is expected to survive, and a bound that the
        // case does not list must come out unchanged.
        XAxes expected = axes;
        for (const auto& [unit, min, value] : c.moved) {
            bound(expected, unit, min) = value;
        }
        tarmel::sync_x_axis_ranges(axes, c.which);
        for (XAxisUnit unit : {kUm, kPx, kCm, kNm}) {
            for (bool min : {true, false}) {
                SCOPED_TRACE(axes[unit].name + (min ? " min" : " max"));
                const double want = bound(expected, unit, min);
                const double got = bound(axes, unit, min);
                // NaN differs from itself, so an equality check would fail even when the NaN bound
                // was correctly left alone.
                if (std::isnan(want)) {
                    EXPECT_TRUE(std::isnan(got));
                } else {
                    EXPECT_DOUBLE_EQ(got, want);
                }
            }
        }
    }
}

TEST(XAxes, SyncOnEmptyWavelengthsReadsNothing) {
    XAxes axes = tarmel::build_x_axes(Spectrum{}, true);
    // Taken before the edit, to show that the other units keep their ranges when there is no
    // wavelength to look up for pixel 500.
    const XAxes before = axes;
    axes.unit = kPx;
    axes[kPx].range.max = 500.0;
    tarmel::sync_x_axis_ranges(axes, "max");
    EXPECT_EQ(axes[kUm].range, before[kUm].range);
    EXPECT_EQ(axes[kCm].range, before[kCm].range);
    EXPECT_EQ(axes[kNm].range, before[kNm].range);
    axes.unit = kCm;
    tarmel::sync_x_axis_ranges(axes, "min");
    // A search in an empty array falls back to index 0, so the pixel maximum drops from the 500
    // set above to 0. The wavenumber minimum drives the pixel maximum because the two scales run
    // in opposite directions.
    EXPECT_EQ(axes[kPx].range.max, 0.0);
}

}  // namespace

namespace {

// λ evenly from `first` to `last`, both ends exact.
Spectrum evenly(double first, double last) {
    Spectrum w(tarmel::kPixelCount);
    for (std::size_t i = 0; i < w.size(); ++i) {
        w[i] = first + (last - first) * static_cast<double>(i) / (w.size() - 1);
    }
    // Rounding in the formula could leave an end slightly off, and the reset cases compare against
    // the ends, so both are written directly.
    w.front() = first;
    w.back() = last;
    return w;
}

// Reset installs the full range as far as the x values reach, with the range fields' rule: the
// minimum first, then the maximum at least one step above it; an empty interval leaves a bound.
TEST(XAxes, ResetRangeIsTheFullRangeTheValuesCanShow) {
    struct Case {
        const char* what;
        Spectrum wavelengths;
        bool class_100;
        XAxisUnit unit;
        Range expected;
    };
    // The narrower limit wins at each end: for values from 2.0 to 5.4 and a full range of 1.98 to
    // 5.3 the result is 2.0 to 5.3, and in wavenumbers 10000 / 5.3 to 10000 / 2.0 = 5000. For
    // all-zero values the maximum would have to lie between 1.98 plus one step of 0.01 and 0,
    // which is empty, so 5.3 stays. Likewise no minimum fits between 100 and 5.3.
    const Case cases[] = {
        {"values cover the full range", evenly(1.9, 5.5), true, kUm, {1.98, 5.3}},
        {"values start above it", evenly(2.0, 5.4), true, kUm, {2.0, 5.3}},
        {"... in nm", evenly(2.0, 5.4), true, kNm, {2000, 5300}},
        {"... in cm⁻¹", evenly(2.0, 5.4), true, kCm, {10000 / 5.3, 5000}},
        {"... in pixels", evenly(2.0, 5.4), true, kPx, {0, 2047}},
        {"values end below it", evenly(1.9, 5.2), true, kUm, {1.98, 5.2}},
        {"values inside it", evenly(3.0, 4.0), true, kUm, {3.0, 4.0}},
        {"class 110", evenly(8.0, 12.0), false, kUm, {8.0, 12.0}},
        // Before any instrument: all values 0 (μm) or infinite (cm⁻¹); nothing to clamp to.
        {"no instrument", Spectrum(tarmel::kPixelCount, 0.0), true, kUm, {1.98, 5.3}},
        {"no instrument, cm⁻¹",
         Spectrum(tarmel::kPixelCount, 0.0),
         true,
         kCm,
         {10000 / 5.3, 10000 / 1.98}},
        // An uncalibrated instrument's values lie far beyond the range: the maximum stays.
        {"values beyond it", evenly(100.0, 1123.5), true, kUm, {1.98, 5.3}},
    };
    for (const Case& c : cases) {
        const XAxes axes = tarmel::build_x_axes(c.wavelengths, c.class_100);
        const Range r = tarmel::x_reset_range(axes, c.unit);
        EXPECT_DOUBLE_EQ(r.min, c.expected.min) << c.what;
        EXPECT_DOUBLE_EQ(r.max, c.expected.max) << c.what;
    }
}

}  // namespace
