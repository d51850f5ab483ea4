#include "quick_drain.h"

namespace tarmel::testing {
namespace {

// Set before any test runs; the object is linked whole into each test executable that lists it.
const bool quick_drain_set = [] {
    rask::set_opening_drain_timeout(kQuickDrainMs);
    return true;
}();

}  // namespace
}  // namespace tarmel::testing
