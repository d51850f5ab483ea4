#include "quick_drain.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "instrument_sim.h"

namespace tarmel::testing {
namespace {

std::optional<std::uint32_t> clear_once_answered(const std::string& port_name) {
    const std::optional<bool> answered =
        InstrumentSim::wait_until_answered(port_name, kOpeningAnswersWithin);
    if (!answered) {
        return std::nullopt;
    }
    if (!*answered) {
        ADD_FAILURE() << "The simulator on " << port_name
                      << " did not answer the opening's first lines within "
                      << kOpeningAnswersWithin.count() << " ms";
        return std::nullopt;
    }
    // Every answer is on its way to the host, so the clearing's discarding of the input takes
    // them all; no byte is left to wait for.
    return 0;
}

// Set before any test runs; the object is linked whole into each test executable that lists it.
const bool answers_wait_set = [] {
    rask::set_opening_answers_wait(clear_once_answered);
    return true;
}();

}  // namespace
}  // namespace tarmel::testing
