/*
 * Checks compute_wavelengths, which spreads positions evenly from the first to the last pixel,
 * scales them by the binning factor, shifts them to the bin centre and puts them through a
 * polynomial whose coefficients come lowest first. With the coefficients {0, 1, 0, 0, 0} the
 * polynomial returns its argument, so those cases show the position arithmetic alone. The last
 * test runs all steps together and compares exact bits.
 */
#include "rask/calibration.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace {

using rask::CalibrationInputs;
using rask::compute_wavelengths;

TEST(Wavelengths, IdentityPolynomialGivesPixelIndex) {
    CalibrationInputs in{0, 2047, 2048, 1, {0, 1, 0, 0, 0}};
    const auto w = compute_wavelengths(in);
    ASSERT_EQ(w.size(), 2048u);
    for (std::size_t i = 0; i < w.size(); ++i) {
        ASSERT_EQ(w[i], static_cast<double>(i)) << i;
    }
}

TEST(Wavelengths, BinnedPixelCentres) {
    // Binned pixel i covers the raw pixels 2i and 2i + 1, so its centre is 2i + 0.5: pixel 3
    // covers 6 and 7 and sits at 6.5.
    CalibrationInputs in{0, 1023, 1024, 2, {0, 1, 0, 0, 0}};
    const auto w = compute_wavelengths(in);
    ASSERT_EQ(w.size(), 1024u);
    for (std::size_t i = 0; i < w.size(); ++i) {
        ASSERT_EQ(w[i], 2.0 * static_cast<double>(i) + 0.5) << i;
    }
}

TEST(Wavelengths, DegenerateCounts) {
    // With one pixel there is no step to derive, as count - 1 is 0; the range's start counts alone
    // and its end, 100, has no effect. The result is 7 * 3 + (3 - 1) / 2 = 22.
    CalibrationInputs one{7, 100, 1, 3, {0, 1, 0, 0, 0}};
    const auto w1 = compute_wavelengths(one);
    ASSERT_EQ(w1.size(), 1u);
    EXPECT_EQ(w1[0], 7.0 * 3.0 + 1.0);

    CalibrationInputs none{0, 2047, 0, 1, {0, 1, 0, 0, 0}};
    EXPECT_TRUE(compute_wavelengths(none).empty());
}

TEST(Wavelengths, FallingRangeAndZeroBinning) {
    // The step is (0 - 10) / (11 - 1) = -1, so the range's ends must be subtracted as signed or
    // floating values.
    CalibrationInputs falling{10, 0, 11, 1, {0, 1, 0, 0, 0}};
    const auto w = compute_wavelengths(falling);
    ASSERT_EQ(w.size(), 11u);
    for (std::size_t i = 0; i < w.size(); ++i) {
        EXPECT_EQ(w[i], 10.0 - static_cast<double>(i));
    }
    // A binning factor of 0 from the instrument collapses every position to -0.5; it must not
    // wrap around as an unsigned subtraction would.
    CalibrationInputs zero{0, 3, 4, 0, {0, 1, 0, 0, 0}};
    for (double v : compute_wavelengths(zero)) {
        EXPECT_EQ(v, -0.5);
    }
}

TEST(Wavelengths, UncalibratedCoefficients) {
    CalibrationInputs in{0, 2047, 2048, 1, {100, 0.5, 0, 0, 0}};
    const auto w = compute_wavelengths(in);
    EXPECT_EQ(w.front(), 100.0);
    EXPECT_EQ(w[1], 100.5);
    EXPECT_EQ(w.back(), 100.0 + 0.5 * 2047.0);
}

// Reference bits worked out independently in IEEE double arithmetic, step by step in the
// documented order (position, binning, then Horner from the highest coefficient).
TEST(Wavelengths, BitExactAgainstReferenceValues) {
    // The step is 2038 / 999, which no double holds exactly, so a changed order of operations can
    // show up in the last bits.
    CalibrationInputs in{3, 2041, 1000, 2, {1.3, 2.7e-3, -1.1e-6, 3.3e-10, -7.7e-14}};
    const auto w = compute_wavelengths(in);
    ASSERT_EQ(w.size(), 1000u);
    const struct {
        std::size_t index;
        double value;
    } expected[] = {
        {0, 0x1.5147eabce2db2p+0},   {1, 0x1.5414df1c263bcp+0},    {137, 0x1.436f4c9018042p+1},
        {500, 0x1.d922faa4097d2p+1}, {998, -0x1.39bf79a4ee9d3p+2}, {999, -0x1.3c8c046f35c68p+2},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(w[e.index]), std::bit_cast<std::uint64_t>(e.value))
            << e.index;
    }
}

}  // namespace
