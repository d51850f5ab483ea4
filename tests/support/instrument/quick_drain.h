#pragma once

// An opening in a test need not wait the instrument's 1.32 s for late answers while it clears the
// input: the simulated instrument tells when it has answered every line it was sent. A test
// executable that links `tarmel_quick_drain` ends the clearing of every opening in the process on
// that signal from the simulator serving the port; a port that no simulator of the process serves
// (another process's simulator) is cleared for the instrument's full time. A test of the
// instrument's own wait puts that back for every port while a `RealOpeningDrain` lives.

#include <chrono>

#include "rask/discovery.h"

namespace tarmel::testing {

// Only a broken simulator takes this long to answer the opening's first lines; the test then
// fails instead of hanging.
inline constexpr std::chrono::milliseconds kOpeningAnswersWithin{10'000};

class RealOpeningDrain {
  public:
    RealOpeningDrain() : before_(rask::opening_answers_wait()) {
        rask::set_opening_answers_wait(nullptr);
    }
    ~RealOpeningDrain() { rask::set_opening_answers_wait(before_); }
    RealOpeningDrain(const RealOpeningDrain&) = delete;
    RealOpeningDrain& operator=(const RealOpeningDrain&) = delete;

  private:
    rask::AnswersWait before_;
};

}  // namespace tarmel::testing
