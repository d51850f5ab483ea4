/*
 * Checks the time arithmetic behind the waits for the instrument: how long a measurement lasts,
 * how long to wait for a single one or a burst, the read time-out, deadlines, and the text forms
 * of durations. The result of measurement_time is passed on to single_wait and burst_wait, so an
 * error in it shows up in several tests. Durations hold 64-bit seconds plus nanoseconds, and a sum
 * or product that does not fit must come back as an error value.
 */
#include "rask/timing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

namespace {

using Span = rask::Duration;
constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();

// ms(12, 400'000) gives 0 s and 12'400'000 ns. Nothing is carried into the seconds here, so the
// extra nanoseconds must leave the sum below one second.
Span ms(std::uint64_t whole, std::uint32_t extra_nanos = 0) {
    return Span{whole / 1000, static_cast<std::uint32_t>((whole % 1000) * 1'000'000) + extra_nanos};
}

// Whole milliseconds as the read time-out takes them: truncated.
std::uint64_t millis(Span s) {
    return s.secs() * 1000 + s.subsec_nanos() / 1'000'000;
}

TEST(MeasurementTime, ExposurePlusOverheadTimesAverages) {
    struct Case {
        Span exposure;
        std::uint32_t averages;
        Span expected;
        std::uint64_t single_wait_ms;
    };
    // Each exposure gains 2.5 ms before it is multiplied, and the wait adds 1320 ms: 65 s becomes
    // 65.0025 s, times 100 is 6500.25 s, and the wait is 6501.57 s. In the first row 1332.5 ms is
    // cut to 1332. Zero averages leave only the 1320 ms.
    const Case cases[] = {
        {ms(10), 1, Span{0, 12'500'000}, 1332},
        {ms(10), 0, Span{0, 0}, 1320},
        {ms(65'000), 100, Span{6500, 250'000'000}, 6'501'570},
        {Span{0, 12'000}, 3, Span{0, 7'536'000}, 1327},
    };
    for (const auto& c : cases) {
        auto m = rask::timing::measurement_time(c.exposure, c.averages);
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(*m, c.expected);
        auto wait = rask::timing::single_wait(*m);
        ASSERT_TRUE(wait.has_value());
        EXPECT_EQ(millis(*wait), c.single_wait_ms);
    }
}

TEST(MeasurementTime, OverflowIsReportedNotWrapped) {
    // The 2.5 ms overhead lifts 0.999 s over a full second, and the seconds field has no room for
    // the carry.
    auto add = rask::timing::measurement_time(Span{kU64Max, 999'000'000}, 1);
    ASSERT_FALSE(add.has_value());
    EXPECT_EQ(add.error().message(), "overflow when adding durations");

    // Half the maximum still has room for the overhead, so it is the multiplication by 3 that
    // fails.
    auto mul = rask::timing::measurement_time(Span{kU64Max / 2, 0}, 3);
    ASSERT_FALSE(mul.has_value());
    EXPECT_EQ(mul.error().message(), "overflow when multiplying duration by scalar");

    // Carry of nanoseconds into a full seconds field.
    auto carry = rask::timing::checked_mul(Span{kU64Max, 600'000'000}, 2);
    ASSERT_FALSE(carry.has_value());
    // The nanoseconds add up to exactly one second, the smallest sum that carries. The check below
    // makes the same carry with room left and gets 2 s.
    auto carry_add = rask::timing::checked_add(Span{kU64Max, 600'000'000}, Span{0, 400'000'000});
    ASSERT_FALSE(carry_add.has_value());
    EXPECT_EQ(*rask::timing::checked_add(Span{1, 600'000'000}, Span{0, 400'000'000}), (Span{2, 0}));
}

TEST(BurstWait, LongerOfMeasurementAndIntervalPlusMargin) {
    const Span m = *rask::timing::measurement_time(ms(10), 1);
    // The measurement enters with its own 1320 ms: 12.5 + 1320 is longer than the 12.4 ms
    // interval, and another 1320 makes 2652.5, cut to 2652. Below, 5000 ms is longer than 1332.5
    // and gives 6320.
    EXPECT_EQ(millis(*rask::timing::burst_wait(m, ms(12, 400'000))), 2652u);
    EXPECT_EQ(millis(*rask::timing::burst_wait(m, ms(5000))), 6320u);
    auto overflow = rask::timing::burst_wait(m, Span{kU64Max, 0});
    ASSERT_FALSE(overflow.has_value());
    EXPECT_EQ(overflow.error().message(), "overflow when adding durations");
}

TEST(BurstArguments, IntervalInMillisecondsWithThreeDecimals) {
    struct Case {
        Span interval;
        std::uint32_t count;
        const char* text;
    };
    // The third decimal is rounded, not cut: 1.234567 ms becomes 1.235 and 1.234499 ms becomes
    // 1.234. The largest 32-bit count must print unsigned.
    const Case cases[] = {
        {ms(12, 400'000), 10, "12.400 10"},
        {Span{0, 0}, 0, "0.000 0"},
        {Span{2, 500'000}, 4294967295u, "2000.500 4294967295"},
        {Span{0, 1'234'567}, 1, "1.235 1"},
        {Span{0, 1'234'499}, 1, "1.234 1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rask::timing::burst_arguments(c.interval, c.count), c.text);
    }
}

TEST(CaptureReadTimeout, ShorterOfLimitAnd1320ms) {
    EXPECT_EQ(rask::timing::capture_read_timeout(std::nullopt), ms(1320));
    const Span half = ms(500);
    EXPECT_EQ(rask::timing::capture_read_timeout(half), ms(500));
    const Span ten = ms(10'000);
    EXPECT_EQ(rask::timing::capture_read_timeout(ten), ms(1320));
    // A limit of zero stays zero; it is not taken to mean that there is no limit.
    const Span zero{};
    EXPECT_EQ(rask::timing::capture_read_timeout(zero), Span{});
}

TEST(Deadline, AddsOrReportsOverflow) {
    const auto now = std::chrono::steady_clock::time_point(std::chrono::hours(5));
    auto d = rask::timing::deadline_after(now, Span{2, 5});
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(*d - now, std::chrono::seconds(2) + std::chrono::nanoseconds(5));
    // A clock counting nanoseconds in signed 64 bits spans about 9.2e9 seconds. 2^62 fits such an
    // integer as seconds but not once converted to nanoseconds, so a check of the seconds alone
    // would miss it.
    for (const Span huge :
         {Span{kU64Max, 0}, Span{std::uint64_t{1} << 62, 0}, Span{10'000'000'000'000'000ull, 0}}) {
        auto bad = rask::timing::deadline_after(now, huge);
        ASSERT_FALSE(bad.has_value()) << huge.secs();
        EXPECT_EQ(bad.error().message(), "overflow when adding duration to instant");
    }
}

TEST(DebugText, LargestWholeUnitWithSignificantDigits) {
    struct Case {
        Span d;
        const char* text;
    };
    // Trailing zeros are dropped, and 999'999'999 ns stays in milliseconds instead of being
    // rounded up to 1s. The two escaped bytes are the micro sign in UTF-8.
    const Case cases[] = {
        {Span{0, 12'500'000}, "12.5ms"},
        {Span{1, 332'500'000}, "1.3325s"},
        {Span{0, 0}, "0ns"},
        {Span{0, 999}, "999ns"},
        {Span{0, 15'000}, "15\xC2\xB5s"},
        {Span{0, 1'001}, "1.001\xC2\xB5s"},
        {Span{6500, 250'000'000}, "6500.25s"},
        {Span{1, 1}, "1.000000001s"},
        {Span{2, 0}, "2s"},
        {Span{0, 1'000'000}, "1ms"},
        {Span{0, 999'999'999}, "999.999999ms"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rask::timing::debug_text(c.d), c.text);
    }
}

}  // namespace
