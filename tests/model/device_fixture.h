#pragma once

// An App wired to the simulated instrument on a pseudo-terminal and a fake clock.

#include <gtest/gtest.h>

#include <cstdint>

#include "measurement_sim.h"
#include "model/spectrum.h"
#include "test_services.h"

namespace tarmel::testing {

// The counts the simulator sends as frame `frame`, as the App keeps them.
inline Spectrum expected_spectrum(std::uint64_t frame, std::size_t pixels = 2048) {
    const auto samples = MeasurementSim::frame(frame, pixels);
    return Spectrum(samples.begin(), samples.end());
}

}  // namespace tarmel::testing
