/*
 * Reads the system's steady and wall clocks, sleeps, and looks up the local offset from UTC.
 */
#include "platform/clock.h"

#include <ctime>
#include <thread>

namespace tarmel::platform {

Instant SystemClock::monotonic_now() {
    return std::chrono::steady_clock::now();
}

LocalDateTime SystemClock::local_now() {
    // One reading serves both fields, so the offset belongs to exactly this moment, even around a
    // clock change.
    auto now = std::chrono::system_clock::now();
    return {now, local_offset_at(now)};
}

void SystemClock::sleep_for(std::chrono::nanoseconds duration) {
    std::this_thread::sleep_for(duration);
}

std::chrono::seconds local_offset_at(std::chrono::system_clock::time_point when) {
    std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) {
        return std::chrono::seconds{0};
    }
    // Seconds east of UTC: one hour ahead gives 3600.
    return std::chrono::seconds{local.tm_gmtoff};
}

}  // namespace tarmel::platform
