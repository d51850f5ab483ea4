/*
 * Adds and multiplies durations with overflow reported as a failure, and builds on that a
 * measurement's length, the waits derived from such a length and a steady-clock deadline. A failed
 * step ends the calculation and its failure is passed on unchanged. Separately, it formats
 * durations as text. No state is kept between calls.
 */
#include "rask/timing.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace rask::timing {

namespace {

constexpr const char* kAddOverflow = "overflow when adding durations";
constexpr const char* kMulOverflow = "overflow when multiplying duration by scalar";
constexpr const char* kInstantOverflow = "overflow when adding duration to instant";

// Writes `integer`, then the fraction `frac` (whose first decimal place is worth `first_place`)
// with every significant digit and no trailing zeros, then the unit.
std::string with_fraction(std::uint64_t integer, std::uint32_t frac, std::uint32_t first_place,
                          const char* unit) {
    std::string text = std::to_string(integer);
    if (frac != 0) {
        text.push_back('.');
        // Dividing by a shrinking place keeps leading zeros: a fraction of 50,000,000 with first
        // place 100,000,000 gives 0, then 5, and the loop stops because nothing remains.
        for (std::uint32_t place = first_place; frac != 0 && place != 0; place /= 10) {
            text.push_back(static_cast<char>('0' + frac / place));
            frac %= place;
        }
    }
    text += unit;
    return text;
}

}  // namespace

Result<Duration> checked_add(Duration a, Duration b) {
    std::uint64_t secs = 0;
    if (__builtin_add_overflow(a.secs(), b.secs(), &secs)) {
        return fail(kAddOverflow);
    }
    // Both parts are below one second, so their sum fits 32 bits.
    std::uint32_t nanos = a.subsec_nanos() + b.subsec_nanos();
    // The sum stays below two seconds, so one carry is enough: 0.7 s and 0.6 s leave 300,000,000
    // ns and add one second, which can itself overflow.
    if (nanos >= Duration::kNanosPerSec) {
        nanos -= Duration::kNanosPerSec;
        if (__builtin_add_overflow(secs, std::uint64_t{1}, &secs)) {
            return fail(kAddOverflow);
        }
    }
    return Duration(secs, nanos);
}

Result<Duration> checked_mul(Duration a, std::uint32_t factor) {
    // A value below 10^9 times one below 2^32 fits 64 bits, so this product needs no check. Half a
    // second times 5 gives two extra seconds and 500,000,000 ns.
    const std::uint64_t total_nanos = std::uint64_t{a.subsec_nanos()} * factor;
    const std::uint64_t extra_secs = total_nanos / Duration::kNanosPerSec;
    const auto nanos = static_cast<std::uint32_t>(total_nanos % Duration::kNanosPerSec);
    std::uint64_t secs = 0;
    if (__builtin_mul_overflow(a.secs(), std::uint64_t{factor}, &secs) ||
        __builtin_add_overflow(secs, extra_secs, &secs)) {
        return fail(kMulOverflow);
    }
    return Duration(secs, nanos);
}

Result<Duration> measurement_time(Duration exposure, std::uint32_t averages) {
    // Added before multiplying, the overhead counts once for each averaged spectrum.
    const auto per_spectrum = checked_add(exposure, kPerSpectrumOverhead);
    if (!per_spectrum) {
        return per_spectrum;
    }
    return checked_mul(*per_spectrum, averages);
}

Result<Duration> single_wait(Duration measurement) {
    return checked_add(measurement, kReadTimeout);
}

Result<Duration> burst_wait(Duration measurement, Duration interval) {
    // The read timeout counts twice when the measurement governs, here and in the return; an
    // interval longer than this sum replaces it and gets one timeout.
    const auto m1 = checked_add(measurement, kReadTimeout);
    if (!m1) {
        return m1;
    }
    return checked_add(std::max(*m1, interval), kReadTimeout);
}

Duration capture_read_timeout(std::optional<Duration> time_limit) {
    if (time_limit && *time_limit < kReadTimeout) {
        return *time_limit;
    }
    return kReadTimeout;
}

Result<std::chrono::steady_clock::time_point> deadline_after(
    std::chrono::steady_clock::time_point now, Duration limit) {
    using Clock = std::chrono::steady_clock;
    using Rep = Clock::rep;
    static_assert(Clock::period::num == 1 && Clock::period::den <= Duration::kNanosPerSec);
    constexpr Rep kPerSec = Clock::period::den;
    Rep ticks = 0;
    // The range test must come first: a larger count of seconds would turn negative in the cast to
    // the signed Rep and slip past the multiplication's check.
    if (limit.secs() > static_cast<std::uint64_t>(std::numeric_limits<Rep>::max()) ||
        __builtin_mul_overflow(static_cast<Rep>(limit.secs()), kPerSec, &ticks)) {
        return fail(kInstantOverflow);
    }
    // A clock coarser than nanoseconds drops the remainder: with microsecond ticks, 1,500 ns
    // becomes 1 tick.
    const Rep sub = static_cast<Rep>(limit.subsec_nanos()) / (Duration::kNanosPerSec / kPerSec);
    Rep total = 0;
    if (__builtin_add_overflow(ticks, sub, &ticks) ||
        __builtin_add_overflow(now.time_since_epoch().count(), ticks, &total)) {
        return fail(kInstantOverflow);
    }
    return Clock::time_point(Clock::duration(total));
}

std::string burst_arguments(Duration interval, std::uint32_t count) {
    const double ms = interval.as_secs_f64() * 1000.0;
    // printf rounds the exact binary value to three places.
    const int needed = std::snprintf(nullptr, 0, "%.3f %u", ms, count);
    std::string text(static_cast<std::size_t>(needed), '\0');
    std::snprintf(text.data(), text.size() + 1, "%.3f %u", ms, count);
    return text;
}

std::string debug_text(Duration d) {
    const std::uint32_t n = d.subsec_nanos();
    if (d.secs() > 0) {
        return with_fraction(d.secs(), n, 100'000'000, "s");
    }
    // The first place is a tenth of the chosen unit in nanoseconds: 1,500,000 ns splits into 1 and
    // 500,000, which gives 1.5ms.
    if (n >= 1'000'000) {
        return with_fraction(n / 1'000'000, n % 1'000'000, 100'000, "ms");
    }
    if (n >= 1'000) {
        return with_fraction(n / 1'000, n % 1'000, 100, "\xC2\xB5s");
    }
    return with_fraction(n, 0, 1, "ns");
}

}  // namespace rask::timing
