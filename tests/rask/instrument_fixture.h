#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "instrument_sim.h"
#include "measurement_sim.h"
#include "rask/blocking.h"
#include "rask/parameters.h"
#include "rask/serial.h"

namespace rask::test {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

// A temporary file standing in for standard output or standard error.
class CapturedFile {
  public:
    CapturedFile() : file_(std::tmpfile()) {}
    ~CapturedFile() { std::fclose(file_); }
    CapturedFile(const CapturedFile&) = delete;
    CapturedFile& operator=(const CapturedFile&) = delete;
    std::FILE* get() const { return file_; }
    std::string text() const {
        std::fflush(file_);
        std::rewind(file_);
        std::string out;
        char buf[512];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, file_)) > 0;) {
            out.append(buf, n);
        }
        std::fseek(file_, 0, SEEK_END);
        return out;
    }

  private:
    std::FILE* file_;
};

// A simulated instrument with its measuring side, and the host's link to it with every
// parameter already cached, as after opening; the transcript starts empty.
class InstrumentTest : public ::testing::Test {
  protected:
    explicit InstrumentTest(double time_scale = 0.0) : meas(sim, {time_scale}) {}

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
        EXPECT_TRUE(sim.wait_for_lines(expected_lines, Millis(2000)));
        const auto t = sim.transcript();
        return t.empty() ? std::string() : t.back();
    }

    tarmel::testing::InstrumentSim sim;
    tarmel::testing::MeasurementSim meas;
    CapturedFile out;
    CapturedFile err;
    std::optional<Spectrometer> dev;
};

inline double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace rask::test
