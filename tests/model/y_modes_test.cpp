#include <gtest/gtest.h>

#include "model/y_modes.h"

namespace {

using tarmel::Range;
using tarmel::YMode;

TEST(YModes, DefaultsPerMode) {
    struct Case {
        YMode mode;
        const char* label;
        Range range;
        Range bounds;
        double step;
        unsigned decimals;
    };
    const Case cases[] = {
        {YMode::Raw, "Pixel Counts", {0.0, 65536.0}, {-10000.0, 65536.0}, 100.0, 0},
        {YMode::Transmission, "Transmission", {0.0, 1.1}, {0.0, 10.0}, 0.01, 3},
        {YMode::Absorbance, "Absorbance", {-0.1, 3.0}, {-4.0, 4.0}, 0.01, 3},
    };
    const tarmel::YModes modes = tarmel::default_y_modes();
    EXPECT_EQ(modes.mode, YMode::Raw);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto& s = modes[c.mode];
        EXPECT_EQ(s.label, c.label);
        EXPECT_EQ(s.range, c.range);
        EXPECT_EQ(s.bounds, c.bounds);
        EXPECT_EQ(s.step, c.step);
        EXPECT_EQ(s.decimals, c.decimals);
        EXPECT_EQ(tarmel::default_y_range(c.mode), c.range);
    }
}

TEST(YModes, EachModeKeepsItsOwnRange) {
    tarmel::YModes modes = tarmel::default_y_modes();
    modes.current().range = {100.0, 900.0};
    modes.mode = YMode::Transmission;
    EXPECT_EQ(modes.current().range, (Range{0.0, 1.1}));
    modes.mode = YMode::Raw;
    EXPECT_EQ(modes.current().range, (Range{100.0, 900.0}));
    // The reset target is not the edited range.
    EXPECT_EQ(tarmel::default_y_range(YMode::Raw), (Range{0.0, 65536.0}));
}

TEST(YModes, TextsRoundTripAndUnknownTextsAreRefused) {
    for (YMode m : {YMode::Raw, YMode::Transmission, YMode::Absorbance}) {
        EXPECT_EQ(tarmel::y_mode_from_text(tarmel::y_mode_text(m)), m);
    }
    EXPECT_EQ(tarmel::y_mode_text(YMode::Raw), "Raw");
    EXPECT_FALSE(tarmel::y_mode_from_text("raw").has_value());
    EXPECT_FALSE(tarmel::y_mode_from_text("Pixel Counts").has_value());
    EXPECT_FALSE(tarmel::y_mode_from_text("").has_value());
}

}  // namespace
