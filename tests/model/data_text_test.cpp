/*
 * Pins down how numbers and times become text and how typed text becomes numbers again. Most tests
 * walk a table of inputs with exact expected results, so a new case is usually one more row.
 * Printing has to give plain decimals that parse back to the same double, rounding has to treat
 * both signs alike, and parsing has to take the whole text or nothing. Time cases share one UTC
 * base instant and vary only the added duration and the zone offset.
 */
#include "model/data_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>

namespace tarmel {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Zero keeps its sign but NaN loses it. 0.1 + 0.2 needs all 17 digits, because a shorter text
// would read back as a different double.
TEST(NumberText, PlainShortestDigits) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {10.0, "10"},
        {0.012, "0.012"},
        {65535.0, "65535"},
        {1.5, "1.5"},
        {-0.0, "-0"},
        {0.0, "0"},
        {-1.25, "-1.25"},
        {kNaN, "NaN"},
        {-kNaN, "NaN"},
        {kInf, "inf"},
        {-kInf, "-inf"},
        {1e21, "1000000000000000000000"},
        {1e-7, "0.0000001"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.2346, "1.2346"},
        // Past 2^53 the shortest digits are padded, not the exact binary value spelt out.
        {1e23, "100000000000000000000000"},
        {-1e23, "-100000000000000000000000"},
        {1152921504606846976.0, "1152921504606847000"},
        {9007199254740992.0, "9007199254740992"},
        {9007199254740994.0, "9007199254740994"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(number_text(c.value), c.text) << c.text;
    }
}

TEST(NumberText, ExtremeValuesReadBackExactlyWithoutExponent) {
    // The list covers both ends of the range. 4503599627370495.5 lies just below 2^52, where
    // doubles can still hold a half.
    for (double v : {std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
                     -std::numeric_limits<double>::min(), 123456789.123456789, -1e300,
                     18014398509481985.0, 4503599627370495.5}) {
        const std::string text = number_text(v);
        EXPECT_EQ(text.find_first_of("eE"), std::string::npos) << text;
        // from_chars leaves its target untouched on failure, and no listed value is zero, so a
        // failed parse shows up as a mismatch below.
        double back = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        EXPECT_EQ(back, v) << text;
    }
    const std::string largest = number_text(std::numeric_limits<double>::max());
    // 17 significant digits and 292 zeros make the 309 digits of a number near 1.8e308.
    EXPECT_EQ(largest, "17976931348623157" + std::string(292, '0'));
}

TEST(Rounding, HalvesAwayFromZeroAtEachScale) {
    struct Case {
        double (*round)(double);
        double in;
        double out;
    };
    // Band values go to the nearest half: 1234.25 doubled is 2468.5, which rounds away from zero
    // to 2469 and halves to 1234.5.
    const Case cases[] = {
        {round_spectrum_value, 1.23456, 1.2346},
        {round_spectrum_value, -1.23456, -1.2346},
        {round_spectrum_value, 0.00004, 0.0},
        {round_spectrum_value, 65535.0, 65535.0},
        {round_exposure, 10.0, 10.0},
        {round_exposure, 0.0125, 0.013},  // 12.5 after scaling is exact
        {round_exposure, -0.0125, -0.013},
        {round_sample_time, 12.345, 12.3},
        {round_sample_time, 0.25, 0.3},
        {round_sample_time, -0.25, -0.3},
        {round_band_value, 1234.26, 1234.5},
        {round_band_value, 1234.24, 1234.0},
        {round_band_value, 1234.25, 1234.5},
        {round_band_value, -1234.25, -1234.5},
        // A product beyond the double range keeps the (already whole) value, not infinity.
        {round_spectrum_value, 1e305, 1e305},
        {round_band_value, -std::numeric_limits<double>::max(),
         -std::numeric_limits<double>::max()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.round(c.in), c.out) << c.in;
    }
    EXPECT_TRUE(std::isnan(round_spectrum_value(kNaN)));
    EXPECT_EQ(round_spectrum_value(-kInf), -kInf);
    // Checked by sign bit because -0.0 == 0.0 would hide a lost sign.
    EXPECT_TRUE(std::signbit(round_spectrum_value(-0.0)));
}

TEST(FixedText, ThreeDecimals) {
    EXPECT_EQ(fixed3_text(1.98), "1.980");
    EXPECT_EQ(fixed3_text(1.98 + 1.1066666666666667), "3.087");
    EXPECT_EQ(fixed3_text(12.5), "12.500");
}

platform::LocalDateTime at(std::chrono::system_clock::time_point utc, std::chrono::seconds offset) {
    return {utc, offset};
}

TEST(TimeTexts, Rfc3339WithShortestFractionAndOffset) {
    using namespace std::chrono;
    const sys_time<nanoseconds> base = sys_days{year{2026} / 3 / 14} + hours{9};
    struct Case {
        nanoseconds extra;
        seconds offset;
        const char* text;
    };
    // The fraction grows in groups of three digits: none, .120, .123456, .000000001. In the last
    // row 09:00 plus 15h is midnight UTC, and the +9h offset moves it to 09:00 on the 15th.
    const Case cases[] = {
        {0ns, 1h, "2026-03-14T10:00:00+01:00"},
        {120ms, 1h, "2026-03-14T10:00:00.120+01:00"},
        {123456us, 0s, "2026-03-14T09:00:00.123456+00:00"},
        {1ns, 0s, "2026-03-14T09:00:00.000000001+00:00"},
        {0ns, -(5h + 30min), "2026-03-14T03:30:00-05:30"},
        {15h, 9h, "2026-03-15T09:00:00+09:00"},
    };
    for (const auto& c : cases) {
        // The cast is explicit because system_clock may tick more coarsely than nanoseconds; the
        // 1ns row needs a clock that does not.
        const auto utc = time_point_cast<system_clock::duration>(base + c.extra);
        EXPECT_EQ(rfc3339_text(at(utc, c.offset)), c.text);
    }
    // The fraction is cut, not rounded: 7.999 s gives 07.
    EXPECT_EQ(file_timestamp(at(time_point_cast<system_clock::duration>(base + 7s + 999ms), 1h)),
              "2026-03-14_10-00-07");
}

TEST(ParseNumber, AcceptsOnlyPlainDecimalFormsAndTheWords) {
    struct Case {
        const char* text;
        double value;
    };
    // Exponents beyond the double range are accepted, becoming a signed infinity or zero.
    const Case accepted[] = {
        {"1", 1.0},      {"-1.5", -1.5},  {"+2", 2.0},       {".5", 0.5},     {"5.", 5.0},
        {"1e3", 1000.0}, {"1E-2", 0.01},  {"2.5e+1", 25.0},  {"inf", kInf},   {"-Infinity", -kInf},
        {"INF", kInf},   {"1e400", kInf}, {"-1e400", -kInf}, {"1e-400", 0.0}, {"0065535", 65535.0},
    };
    for (const auto& c : accepted) {
        auto v = parse_number(c.text);
        // ASSERT ends the test here, before an empty optional could be dereferenced.
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_EQ(*v, c.value) << c.text;
    }
    for (const char* nan : {"NaN", "nan", "-NaN", "+nAn"}) {
        auto v = parse_number(nan);
        ASSERT_TRUE(v.has_value()) << nan;
        EXPECT_TRUE(std::isnan(*v));
    }
    // Spaces are not trimmed, a mantissa and an exponent each need a digit, and a valid start such
    // as "inf" in "infinit" is not enough.
    for (const char* text : {"", " 1", "1 ", "+", "-", ".", "e5", "1e", "1e+", "1.2.3", "1,5",
                             "0x10", "nan(1)", "infinit", "--1", "+-1", "1e5.0", "abc"}) {
        EXPECT_FALSE(parse_number(text).has_value()) << text;
    }
}

}  // namespace
}  // namespace tarmel
