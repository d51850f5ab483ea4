/*
 * Checks that y ranges belong to each mode separately and that mode texts convert both ways, with
 * exact, case-sensitive matching.
 */
#include <gtest/gtest.h>

#include "model/y_modes.h"

namespace {

using tarmel::Range;
using tarmel::YMode;

TEST(YModes, EachModeKeepsItsOwnRange) {
    tarmel::YModes modes = tarmel::default_y_modes();
    modes.current().range = {100.0, 900.0};
    // Switching the mode only changes which entry current() refers to, so the edit to 100 and 900
    // is still there on returning to Raw.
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
