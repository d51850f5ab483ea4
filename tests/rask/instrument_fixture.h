#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "instrument_sim.h"
#include "link_fixture.h"
#include "measurement_sim.h"
#include "rask/blocking.h"
#include "rask/parameters.h"
#include "rask/serial.h"

namespace rask::test {

using Clock = std::chrono::steady_clock;

using CapturedFile = CapturedStream;

// A simulated instrument with its measuring side, and the host's link to it with every
// parameter already cached, as after opening; the transcript starts empty.
class InstrumentTest : public ::testing::Test {
  protected:
    explicit InstrumentTest(double time_scale = 0.0) : inst({time_scale}) {}

    void SetUp() override {
        auto port = open_serial_port(sim.port_path());
        ASSERT_TRUE(port) << port.error();
        dev.emplace(std::move(*port), false);
        dev->set_debug_streams(out.get(), err.get());
        ASSERT_TRUE(read_all(*dev));
        sim.clear_transcript();
    }

    std::uint32_t host_timeout() { return dev->port().inner().read_timeout(); }

    // The last line the simulator received, once it has arrived.
    std::string last_line(std::size_t expected_lines) {
        EXPECT_TRUE(sim.wait_for_lines(expected_lines, Millis(10'000)));
        const auto t = sim.transcript();
        return t.empty() ? std::string() : t.back();
    }

    tarmel::testing::MeasuringInstrument inst;
    tarmel::testing::InstrumentSim& sim = inst.sim;
    tarmel::testing::MeasurementSim& meas = inst.meas;
    CapturedFile out;
    CapturedFile err;
    std::optional<Spectrometer> dev;
};

inline double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace rask::test
