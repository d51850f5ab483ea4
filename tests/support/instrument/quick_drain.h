#pragma once

// The simulated instrument answers every line at once, so an opening in a test need not wait the
// instrument's 1.32 s for late answers while it clears the input. A test executable that links
// `tarmel_quick_drain` clears for kQuickDrainMs instead, in every opening of the process; a test
// of the instrument's own wait puts that back while a `RealOpeningDrain` lives.

#include <cstdint>
#include <optional>

#include "rask/discovery.h"

namespace tarmel::testing {

// Long enough for the simulator's answers to the preparation's first two lines to arrive before
// the clearing ends, also on a loaded machine.
inline constexpr std::uint32_t kQuickDrainMs = 50;

class RealOpeningDrain {
  public:
    RealOpeningDrain() : before_(rask::opening_drain_timeout()) {
        rask::set_opening_drain_timeout(std::nullopt);
    }
    ~RealOpeningDrain() { rask::set_opening_drain_timeout(before_); }
    RealOpeningDrain(const RealOpeningDrain&) = delete;
    RealOpeningDrain& operator=(const RealOpeningDrain&) = delete;

  private:
    std::optional<std::uint32_t> before_;
};

}  // namespace tarmel::testing
