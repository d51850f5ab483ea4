#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "instrument_sim.h"
#include "rask/blocking.h"
#include "rask/serial.h"

namespace rask::test {

using Bytes = std::vector<std::uint8_t>;
using Millis = std::chrono::milliseconds;

// A temporary file standing in for standard output or standard error.
class CapturedStream {
  public:
    CapturedStream() : file_(std::tmpfile()) {}
    ~CapturedStream() { std::fclose(file_); }
    CapturedStream(const CapturedStream&) = delete;
    CapturedStream& operator=(const CapturedStream&) = delete;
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

// Waits until the host's port has at least `n` bytes waiting, so that bytes the simulator sent in
// one piece are read in one piece.
inline ::testing::AssertionResult input_arrived(Spectrometer& dev, std::uint32_t n) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        auto waiting = dev.port().inner().bytes_to_read();
        if (!waiting) {
            return ::testing::AssertionFailure() << waiting.error();
        }
        if (*waiting >= n) {
            return ::testing::AssertionSuccess();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return ::testing::AssertionFailure() << "the simulator's bytes did not arrive";
}

// An instrument simulator on a pseudo-terminal and the host's open link to it, with a short read
// time-out so that waits for silence stay quick.
class LinkTest : public ::testing::Test {
  protected:
    static constexpr std::uint32_t kShortTimeoutMs = 150;

    void SetUp() override {
        auto port = open_serial_port(sim.port_path());
        ASSERT_TRUE(port) << port.error();
        dev.emplace(std::move(*port), false);
        dev->set_debug_streams(out.get(), err.get());
        ASSERT_TRUE(dev->set_read_timeout(kShortTimeoutMs));
    }

    // Waits until the host's port has at least `n` bytes waiting, so that bytes the simulator
    // sent in one piece are read in one piece.
    void wait_input(std::uint32_t n) { ASSERT_TRUE(input_arrived(*dev, n)); }

    void send_from_instrument(const Bytes& bytes) {
        sim.send_raw(bytes);
        wait_input(static_cast<std::uint32_t>(bytes.size()));
    }

    Bytes buffered() {
        auto b = dev->port().buffer();
        return {b.begin(), b.end()};
    }

    tarmel::testing::InstrumentSim sim;
    CapturedStream out;
    CapturedStream err;
    std::optional<Spectrometer> dev;
};

inline Bytes bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

}  // namespace rask::test
