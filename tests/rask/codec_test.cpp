/*
 * Checks the text codec: des turns an instrument's reply into a number, Duration, pair or string,
 * and ser writes such values back as text. The des tests are tables run through check_des, which
 * compares either the value or the exact error message. Apart from whole strings, values are read
 * from blank-separated pieces, so a unit after the number is ignored while a leading blank makes
 * the first piece empty. The ser tests fix the exact text, and a random round trip ties both
 * directions together for doubles.
 */
#include "rask/codec.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

namespace rask {
namespace {

constexpr const char* kFloatEmpty = "cannot parse float from empty string";
constexpr const char* kFloatInvalid = "invalid float literal";
constexpr const char* kIntEmpty = "cannot parse integer from empty string";
constexpr const char* kIntInvalid = "invalid digit found in string";
constexpr const char* kTooLarge = "number too large to fit in target type";
constexpr const char* kTooSmall = "number too small to fit in target type";
// The two Duration messages apply only once the text has parsed as a float; "ten" still gives the
// float message.
constexpr const char* kNegative = "cannot convert float seconds to Duration: value is negative";
constexpr const char* kTooBig =
    "cannot convert float seconds to Duration: value is either too big or NaN";

// The value or the error text, so one table column holds either.
template <typename T>
struct Expect {
    std::string reply;
    // Empty means that des must fail, and only then is the error column compared.
    std::optional<T> value;
    std::string error;
};

template <typename T>
void check_des(const std::vector<Expect<T>>& cases) {
    for (const auto& c : cases) {
        auto got = des<T>(c.reply);
        if (c.value) {
            ASSERT_TRUE(got) << "reply '" << c.reply << "': " << got.error();
            // Bits are compared because == takes -0.0 and 0.0 as equal, and the "-0" row must keep
            // its sign. A NaN row would need one exact bit pattern, so NaN is tested apart from
            // the tables.
            if constexpr (std::is_floating_point_v<T>) {
                EXPECT_EQ(std::bit_cast<std::uint64_t>(*got),
                          std::bit_cast<std::uint64_t>(*c.value))
                    << "reply '" << c.reply << "' gave " << *got;
            } else {
                EXPECT_EQ(*got, *c.value) << "reply '" << c.reply << "'";
            }
        } else {
            ASSERT_FALSE(got) << "reply '" << c.reply << "' was accepted";
            EXPECT_EQ(got.error().message(), c.error) << "reply '" << c.reply << "'";
        }
    }
}

TEST(DesF64, ParsesTheFirstPieceAsDecimal) {
    const double inf = std::numeric_limits<double>::infinity();
    // Numbers out of range are not errors here: 1e400 becomes infinity and 1e-400 becomes 0. Only
    // a blank separates pieces, so "1.5 V" parses as 1.5 while "1.5V" and "1\t" are invalid. "
    // 1.5" splits into "" and "1.5", which is why it reports an empty string.
    check_des<double>({
        {"1.5", 1.5, ""},
        {"1.5 V", 1.5, ""},
        {"-2", -2.0, ""},
        {"+2.25", 2.25, ""},
        {".5", 0.5, ""},
        {"5.", 5.0, ""},
        {"1e3", 1000.0, ""},
        {"1E-3", 0.001, ""},
        {"2.5e+2", 250.0, ""},
        {"0.1", 0.1, ""},
        {"1e400", inf, ""},
        {"-1e400", -inf, ""},
        {"1e-400", 0.0, ""},
        {"inf", inf, ""},
        {"-Infinity", -inf, ""},
        {"INF", inf, ""},
        {"-0", -0.0, ""},
        {"", std::nullopt, kFloatEmpty},
        {" 1.5", std::nullopt, kFloatEmpty},
        {"1,5", std::nullopt, kFloatInvalid},
        {"0x10", std::nullopt, kFloatInvalid},
        {"1e", std::nullopt, kFloatInvalid},
        {".", std::nullopt, kFloatInvalid},
        {"+", std::nullopt, kFloatInvalid},
        {"--1", std::nullopt, kFloatInvalid},
        {"e5", std::nullopt, kFloatInvalid},
        {"1.5V", std::nullopt, kFloatInvalid},
        {"nan(1)", std::nullopt, kFloatInvalid},
        {"infin", std::nullopt, kFloatInvalid},
        {"1\t", std::nullopt, kFloatInvalid},
    });
    for (const char* nan : {"NaN", "nan", "-nan", "+NAN"}) {
        auto v = des<double>(nan);
        ASSERT_TRUE(v) << nan;
        EXPECT_TRUE(std::isnan(*v)) << nan;
    }
}

TEST(DesIntegers, FollowTheStandardMessages) {
    // Digits are judged from left to right, so "99999999999x" is too large before its x is
    // reached. A lone sign is an invalid digit, not an empty string.
    check_des<std::int32_t>({
        {"0", 0, ""},
        {"-5 mV", -5, ""},
        {"+7", 7, ""},
        {"2147483647", 2147483647, ""},
        {"-2147483648", std::numeric_limits<std::int32_t>::min(), ""},
        {"2147483648", std::nullopt, kTooLarge},
        {"-2147483649", std::nullopt, kTooSmall},
        {"99999999999x", std::nullopt, kTooLarge},
        {"", std::nullopt, kIntEmpty},
        {"-", std::nullopt, kIntInvalid},
        {"+", std::nullopt, kIntInvalid},
        {"1.0", std::nullopt, kIntInvalid},
        {"12a", std::nullopt, kIntInvalid},
        {"+-1", std::nullopt, kIntInvalid},
    });
    // For an unsigned type the minus sign itself is an invalid digit, so "-0" fails as well and
    // "-1" is not reported as too small.
    check_des<std::uint32_t>({
        {"+7", 7u, ""},
        {"4294967295", 4294967295u, ""},
        {"007", 7u, ""},
        {"4294967296", std::nullopt, kTooLarge},
        {"-1", std::nullopt, kIntInvalid},
        {"-0", std::nullopt, kIntInvalid},
        {"", std::nullopt, kIntEmpty},
    });
}

TEST(DesDuration, IsMillisecondsRoundedToTheNanosecond) {
    // The reply is in milliseconds: "0.0000004" is 0.4 ns and rounds to 0, "0.0000006" is 0.6 ns
    // and rounds to 1. "999.9999999999" rounds up to 1,000,000,000 ns, which must carry into a
    // full second. "-0" counts as zero, but even -1e-300, which would round to zero, is refused as
    // negative. 1.8446744073709552e22 ms is 2^64 s, one second more than the seconds field can
    // hold.
    check_des<Duration>({
        {"10 ms", Duration::from_millis(10), ""},
        {"0.012", Duration::from_micros(12), ""},
        {"0", Duration{}, ""},
        {"-0", Duration{}, ""},
        {"65000", Duration::from_secs(65), ""},
        {"1.5", Duration(0, 1'500'000), ""},
        {"0.0000004", Duration{}, ""},
        {"0.0000006", Duration(0, 1), ""},
        {"999.9999999999", Duration::from_secs(1), ""},
        {"-5", std::nullopt, kNegative},
        {"-1e-300", std::nullopt, kNegative},
        {"NaN", std::nullopt, kTooBig},
        {"inf", std::nullopt, kTooBig},
        {"1.8446744073709552e22", std::nullopt, kTooBig},
        {"", std::nullopt, kFloatEmpty},
        {"ten", std::nullopt, kFloatInvalid},
    });
    // Exact ties at half a nanosecond go to the even neighbour: 1/1024 s is 976562.5 ns.
    EXPECT_EQ(Duration::try_from_secs_f64(1.0 / 1024), Duration(0, 976562));
    // This is 2929687.5 ns, whose even neighbour lies above, where the tie before it went down;
    // together they rule out both plain truncation and rounding halves up.
    EXPECT_EQ(Duration::try_from_secs_f64(3.0 / 1024), Duration(0, 2929688));
    EXPECT_EQ(Duration::try_from_secs_f64(5e-324), Duration{});
    // The largest float below 2^64 seconds still fits.
    auto big = Duration::try_from_secs_f64(std::nextafter(18446744073709551616.0, 0.0));
    ASSERT_TRUE(big);
    // Doubles just below 2^64 are 2048 apart, so this is 2^64 - 2048.
    EXPECT_EQ(big->secs(), 18446744073709549568ull);
}

TEST(DesPair, TakesTwoPiecesAsU16) {
    // Pieces after the second are ignored. The first piece is parsed before a missing second one
    // is reported, so "" gives the empty-integer message, not "Not a pair". The double blank in "0
    // 63" makes the second piece empty.
    check_des<U16Pair>({
        {"0 63", U16Pair{0, 63}, ""},
        {"0 63 9", U16Pair{0, 63}, ""},
        {"65535 1", U16Pair{65535, 1}, ""},
        {"5", std::nullopt, "Not a pair: [5]"},
        {"0  63", std::nullopt, kIntEmpty},
        {"", std::nullopt, kIntEmpty},
        {"65536 0", std::nullopt, kTooLarge},
        {"1 x", std::nullopt, kIntInvalid},
        {"x 1", std::nullopt, kIntInvalid},
    });
}

TEST(DesText, KeepsTheWholeReply) {
    check_des<std::string>({{"ABC 12", "ABC 12", ""}, {"", "", ""}});
}

TEST(Pieces, SplitsAtEveryBlank) {
    using V = std::vector<std::string_view>;
    EXPECT_EQ(pieces(""), V{""});
    EXPECT_EQ(pieces("a"), V{"a"});
    EXPECT_EQ(pieces("a b"), (V{"a", "b"}));
    // Each blank ends a piece, so n blanks give n + 1 pieces: the three here give four, the last
    // one empty.
    EXPECT_EQ(pieces("a  b "), (V{"a", "", "b", ""}));
}

TEST(SerF64, IsTheShortestPositionalText) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1.0, "1"},
        {2.0, "2"},
        {2.5, "2.5"},
        {1.5, "1.5"},
        {0.1, "0.1"},
        {0.0000001, "0.0000001"},
        {-3.25, "-3.25"},
        {0.0, "0"},
        {-0.0, "-0"},
        {1e21, "1000000000000000000000"},
        {0.015000000000000001, "0.015000000000000001"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ser(c.value), c.text);
    }
    EXPECT_EQ(ser(5e-324).size(), 326u);  // "0." and 323 zeros before the 5
    // The largest double is about 1.8e308, so it has 309 digits before the point and no fraction.
    EXPECT_EQ(ser(std::numeric_limits<double>::max()).size(), 309u);
}

TEST(SerF64, ReadsBackToTheSameNumber) {
    // The fixed seed makes every run test the same numbers, so a failure can be repeated.
    std::mt19937_64 rng(42);
    for (int i = 0; i < 20000; ++i) {
        // Random bits, unlike a uniform range of values, reach both signs and the whole span of
        // exponents.
        double v = std::bit_cast<double>(rng());
        if (!std::isfinite(v)) {
            continue;
        }
        const auto text = ser(v);
        ASSERT_EQ(text.find_first_of("eE"), std::string::npos) << text;
        auto back = des<double>(text);
        ASSERT_TRUE(back) << text;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(*back), std::bit_cast<std::uint64_t>(v)) << text;
    }
}

TEST(SerOthers, WriteDecimalText) {
    EXPECT_EQ(ser(std::int32_t{-5}), "-5");
    EXPECT_EQ(ser(std::int32_t{0}), "0");
    EXPECT_EQ(ser(std::uint32_t{4294967295u}), "4294967295");
    EXPECT_EQ(ser(U16Pair{0, 63}), "0 63");
    EXPECT_EQ(ser(Duration::from_millis(10)), "10");
    EXPECT_EQ(ser(Duration::from_micros(12)), "0.012");
    // The double reached for 15 µs is not the one nearest to 0.015, and the shortest text that
    // reads back to it needs all these digits.
    EXPECT_EQ(ser(Duration::from_micros(15)), "0.015000000000000001");
    EXPECT_EQ(ser(Duration::from_secs(65)), "65000");
    EXPECT_EQ(ser(Duration(1, 500'000'000)), "1500");
}

TEST(DurationMillis, TruncateAndSaturateInsteadOfWrapping) {
    EXPECT_EQ(Duration(1, 320'999'999).as_millis_u32(), 1320u);
    EXPECT_EQ(Duration(6501, 570'000'000).as_millis_u32(), 6501570u);
    EXPECT_EQ(Duration::from_millis(4294967295u).as_millis_u32(), 4294967295u);
    // 2^32 ms is one more than the result can hold; wrapping would turn this long time into 0.
    EXPECT_EQ(Duration::from_millis(4294967296u).as_millis_u32(), 4294967295u);
    // Here even the product of seconds and 1000 exceeds 64 bits, so the limit must hold before any
    // multiplication can wrap.
    EXPECT_EQ(Duration::from_secs(std::numeric_limits<std::uint64_t>::max()).as_millis_u32(),
              4294967295u);
}

}  // namespace
}  // namespace rask
