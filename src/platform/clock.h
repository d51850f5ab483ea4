#pragma once

#include <chrono>

namespace tarmel::platform {

using Instant = std::chrono::steady_clock::time_point;

// A wall-clock reading together with the local offset that applied at that moment, so that
// time stamps can be written with the offset ("+01:00") without asking the time zone again.
struct LocalDateTime {
    std::chrono::system_clock::time_point utc;
    std::chrono::seconds utc_offset{0};

    // The same moment expressed in local wall-clock time (for calendar fields).
    std::chrono::local_time<std::chrono::system_clock::duration> local() const {
        return std::chrono::local_time<std::chrono::system_clock::duration>(utc.time_since_epoch() +
                                                                            utc_offset);
    }
};

// Every reading of time goes through this, so tests can advance time instead of sleeping.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual Instant monotonic_now() = 0;
    virtual LocalDateTime local_now() = 0;
    virtual void sleep_for(std::chrono::nanoseconds duration) = 0;
};

class SystemClock final : public Clock {
  public:
    Instant monotonic_now() override;
    LocalDateTime local_now() override;
    void sleep_for(std::chrono::nanoseconds duration) override;
};

// The local offset from UTC in force at `when` on this machine.
std::chrono::seconds local_offset_at(std::chrono::system_clock::time_point when);

}  // namespace tarmel::platform
