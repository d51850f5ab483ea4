#pragma once

#include <cstdint>

namespace tarmel {

// A number no earlier call in this process gave: it names one state of some values (the band
// histories, an import and the lines drawn from it), so that a new state, or a copy with values
// of its own, is never taken for one seen before. One counter serves them all, so that numbers of
// different kinds of values never meet either.
std::uint64_t new_revision();

}  // namespace tarmel
