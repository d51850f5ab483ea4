#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "rask/duration.h"
#include "rask/error.h"
#include "rask/serial.h"

// Exact duration arithmetic for the measurement waits, checked against overflow instead of
// wrapping, and the texts derived from durations.
namespace rask::timing {

// The default read time-out, also the margin added to every long wait.
inline constexpr Duration kReadTimeout = Duration::from_millis(kDefaultReadTimeoutMs);
// Time per averaged spectrum on top of the exposure.
inline constexpr Duration kPerSpectrumOverhead{0, 2'500'000};

Result<Duration> checked_add(Duration a, Duration b);
Result<Duration> checked_mul(Duration a, std::uint32_t factor);

// (exposure + 2.5 ms) x averages.
Result<Duration> measurement_time(Duration exposure, std::uint32_t averages);

// The wait for the BEL of a single measurement: measurement time + 1.32 s.
Result<Duration> single_wait(Duration measurement);

// The wait for each frame of a burst: max(measurement + 1.32 s, interval) + 1.32 s.
Result<Duration> burst_wait(Duration measurement, Duration interval);

// The per-read time-out of a triggered capture: 1.32 s, or the time limit when that is shorter.
Duration capture_read_timeout(std::optional<Duration> time_limit);

// The instant `limit` after `now`, or an error when the monotonic clock cannot hold it.
Result<std::chrono::steady_clock::time_point> deadline_after(
    std::chrono::steady_clock::time_point now, Duration limit);

// The burst arguments: the interval in milliseconds with three decimals, a blank, the count.
std::string burst_arguments(Duration interval, std::uint32_t count);

// The debug text of a duration: 12.5ms, 1.3325s, 0ns, 15µs.
std::string debug_text(Duration d);

}  // namespace rask::timing
