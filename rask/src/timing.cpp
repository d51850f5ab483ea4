#include "rask/timing.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace rask::timing {

namespace {

constexpr const char* kAddOverflow = "overflow when adding durations";
constexpr const char* kMulOverflow = "overflow when multiplying duration by scalar";

// Writes `integer`, then the fraction `frac` / (10 * `first_digit`) with every significant digit
// and no trailing zeros, then the unit.
std::string with_fraction(std::uint64_t integer, std::uint32_t frac, std::uint32_t first_digit,
                          const char* unit) {
    std::string text = std::to_string(integer);
    if (frac != 0) {
        text.push_back('.');
        std::uint32_t place = first_digit;
        while (frac != 0 && place != 0) {
            text.push_back(static_cast<char>('0' + frac / place));
            frac %= place;
            place /= 10;
        }
    }
    text += unit;
    return text;
}

}  // namespace

std::expected<Span, std::string> checked_add(Span a, Span b) {
    std::uint64_t secs = 0;
    if (__builtin_add_overflow(a.secs, b.secs, &secs)) {
        return std::unexpected(kAddOverflow);
    }
    std::uint32_t nanos = a.nanos + b.nanos;  // both below 1e9, so no wrap in 32 bits
    if (nanos >= kNanosPerSec) {
        nanos -= kNanosPerSec;
        if (__builtin_add_overflow(secs, std::uint64_t{1}, &secs)) {
            return std::unexpected(kAddOverflow);
        }
    }
    return Span{secs, nanos};
}

std::expected<Span, std::string> checked_mul(Span a, std::uint32_t factor) {
    const std::uint64_t total_nanos = std::uint64_t{a.nanos} * factor;
    const std::uint64_t extra_secs = total_nanos / kNanosPerSec;
    const auto nanos = static_cast<std::uint32_t>(total_nanos % kNanosPerSec);
    std::uint64_t secs = 0;
    if (__builtin_mul_overflow(a.secs, std::uint64_t{factor}, &secs) ||
        __builtin_add_overflow(secs, extra_secs, &secs)) {
        return std::unexpected(kMulOverflow);
    }
    return Span{secs, nanos};
}

std::expected<Span, std::string> measurement_time(Span exposure, std::uint32_t averages) {
    const auto per_spectrum = checked_add(exposure, kPerSpectrumOverhead);
    if (!per_spectrum) {
        return per_spectrum;
    }
    return checked_mul(*per_spectrum, averages);
}

std::expected<Span, std::string> single_wait(Span measurement) {
    return checked_add(measurement, kReadTimeout);
}

std::expected<Span, std::string> burst_wait(Span measurement, Span interval) {
    const auto m1 = checked_add(measurement, kReadTimeout);
    if (!m1) {
        return m1;
    }
    return checked_add(std::max(*m1, interval), kReadTimeout);
}

Span capture_read_timeout(const Span* time_limit) {
    if (time_limit != nullptr && *time_limit < kReadTimeout) {
        return *time_limit;
    }
    return kReadTimeout;
}

std::expected<std::chrono::steady_clock::time_point, std::string> deadline_after(
    std::chrono::steady_clock::time_point now, Span limit) {
    using Rep = std::chrono::steady_clock::rep;
    using Period = std::chrono::steady_clock::period;
    static_assert(Period::den % 1'000'000'000 == 0 || 1'000'000'000 % Period::den == 0);
    constexpr auto kMax = std::numeric_limits<Rep>::max();
    // Ticks of the monotonic clock; every step is checked, as is the final sum.
    const auto per_sec = static_cast<Rep>(Period::den / Period::num);
    Rep ticks = 0;
    if (limit.secs > static_cast<std::uint64_t>(kMax) ||
        __builtin_mul_overflow(static_cast<Rep>(limit.secs), per_sec, &ticks)) {
        return std::unexpected("overflow when adding duration to instant");
    }
    const auto sub = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::nanoseconds(limit.nanos))
                         .count();
    Rep total = 0;
    if (__builtin_add_overflow(ticks, sub, &ticks) ||
        __builtin_add_overflow(now.time_since_epoch().count(), ticks, &total)) {
        return std::unexpected("overflow when adding duration to instant");
    }
    return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(total));
}

std::string burst_arguments(Span interval, std::uint32_t count) {
    const double ms =
        (static_cast<double>(interval.secs) + static_cast<double>(interval.nanos) / 1e9) * 1000.0;
    // printf rounds the exact binary value, as a decimal with three places must.
    const int needed = std::snprintf(nullptr, 0, "%.3f %u", ms, count);
    std::string text(static_cast<std::size_t>(needed), '\0');
    std::snprintf(text.data(), text.size() + 1, "%.3f %u", ms, count);
    return text;
}

std::string debug_text(Span d) {
    if (d.secs > 0) {
        return with_fraction(d.secs, d.nanos, 100'000'000, "s");
    }
    if (d.nanos >= 1'000'000) {
        return with_fraction(d.nanos / 1'000'000, d.nanos % 1'000'000, 100'000, "ms");
    }
    if (d.nanos >= 1'000) {
        return with_fraction(d.nanos / 1'000, d.nanos % 1'000, 100, "\xC2\xB5s");
    }
    return with_fraction(d.nanos, 0, 1, "ns");
}

}  // namespace rask::timing
