#pragma once

#include <compare>
#include <cstdint>

#include "rask/error.h"

namespace rask {

// A span of time in whole seconds plus nanoseconds, as the instrument's exposure times are kept:
// exact, never negative, and with the full range of 64-bit seconds.
class Duration {
  public:
    static constexpr std::uint32_t kNanosPerSec = 1'000'000'000;

    constexpr Duration() = default;
    // `nanos` beyond one second carry into the seconds.
    constexpr Duration(std::uint64_t secs, std::uint32_t nanos)
        : secs_(secs + nanos / kNanosPerSec), nanos_(nanos % kNanosPerSec) {}

    static constexpr Duration from_secs(std::uint64_t s) { return {s, 0}; }
    static constexpr Duration from_millis(std::uint64_t ms) {
        return {ms / 1000, static_cast<std::uint32_t>(ms % 1000) * 1'000'000};
    }
    static constexpr Duration from_micros(std::uint64_t us) {
        return {us / 1'000'000, static_cast<std::uint32_t>(us % 1'000'000) * 1000};
    }
    static constexpr Duration from_nanos(std::uint64_t ns) {
        return {ns / kNanosPerSec, static_cast<std::uint32_t>(ns % kNanosPerSec)};
    }

    // Seconds given as a float, rounded to the nearest nanosecond (ties to even). Fails for
    // negative values, NaN, infinities and 2^64 seconds or more.
    static Result<Duration> try_from_secs_f64(double secs);

    constexpr std::uint64_t secs() const { return secs_; }
    constexpr std::uint32_t subsec_nanos() const { return nanos_; }
    double as_secs_f64() const {
        return static_cast<double>(secs_) + static_cast<double>(nanos_) / 1e9;
    }
    // Whole milliseconds, truncated; saturates at the largest 32-bit value instead of wrapping,
    // so an absurdly long wait never turns into a short one.
    std::uint32_t as_millis_u32() const;

    constexpr auto operator<=>(const Duration&) const = default;

  private:
    std::uint64_t secs_ = 0;
    std::uint32_t nanos_ = 0;
};

}  // namespace rask
