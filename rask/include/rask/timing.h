#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>

// Exact duration arithmetic for the measurement waits: whole seconds and nanoseconds, checked
// against overflow instead of wrapping, with the instrument's read time-outs derived from it.
namespace rask::timing {

struct Span {
    std::uint64_t secs = 0;
    std::uint32_t nanos = 0;  // always below one second

    friend bool operator==(const Span&, const Span&) = default;
    friend auto operator<=>(const Span&, const Span&) = default;
};

inline constexpr std::uint32_t kNanosPerSec = 1'000'000'000;

// The default read time-out and the margin added to every long wait.
inline constexpr Span kReadTimeout{1, 320'000'000};
// Host-side time per averaged spectrum on top of the exposure.
inline constexpr Span kPerSpectrumOverhead{0, 2'500'000};

std::expected<Span, std::string> checked_add(Span a, Span b);
std::expected<Span, std::string> checked_mul(Span a, std::uint32_t factor);

// (exposure + 2.5 ms) x averages.
std::expected<Span, std::string> measurement_time(Span exposure, std::uint32_t averages);

// The wait for the BEL of a single measurement: measurement time + 1.32 s.
std::expected<Span, std::string> single_wait(Span measurement);

// The wait for each frame of a burst: max(measurement + 1.32 s, interval) + 1.32 s.
std::expected<Span, std::string> burst_wait(Span measurement, Span interval);

// The per-read time-out of a triggered capture: 1.32 s, or the time limit when that is shorter.
Span capture_read_timeout(const Span* time_limit);

// The deadline `limit` after `now`, or the overflow message when the clock cannot hold it.
std::expected<std::chrono::steady_clock::time_point, std::string> deadline_after(
    std::chrono::steady_clock::time_point now, Span limit);

// The burst arguments: the interval in milliseconds with three decimals, a blank, the count.
std::string burst_arguments(Span interval, std::uint32_t count);

// The debug text of a duration: 12.5ms, 1.3325s, 0ns, 15µs.
std::string debug_text(Span d);

}  // namespace rask::timing
