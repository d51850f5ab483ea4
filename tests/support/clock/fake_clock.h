#pragma once

#include <chrono>

#include "platform/clock.h"

namespace tarmel::testing {

// A clock that only moves when told to: sleeping advances it, so code that waits finishes at once.
class FakeClock final : public platform::Clock {
  public:
    explicit FakeClock(std::chrono::system_clock::time_point wall_start =
                           std::chrono::sys_days{std::chrono::year{2026} / 3 / 14} +
                           std::chrono::hours{9},
                       std::chrono::seconds utc_offset = std::chrono::hours{1})
        : wall_(wall_start), offset_(utc_offset) {}

    platform::Instant monotonic_now() override { return mono_; }
    platform::LocalDateTime local_now() override { return {wall_, offset_}; }
    void sleep_for(std::chrono::nanoseconds duration) override { advance(duration); }

    void advance(std::chrono::nanoseconds duration) {
        mono_ += std::chrono::duration_cast<platform::Instant::duration>(duration);
        wall_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(duration);
    }
    void set_wall(std::chrono::system_clock::time_point wall) { wall_ = wall; }
    void set_offset(std::chrono::seconds offset) { offset_ = offset; }

  private:
    // Far from the steady clock's epoch so that subtracting small durations stays valid.
    platform::Instant mono_{std::chrono::hours{24 * 365}};
    std::chrono::system_clock::time_point wall_;
    std::chrono::seconds offset_;
};

}  // namespace tarmel::testing
