#pragma once

// A serial port over bytes in memory for the fuzz targets: it hands the bytes out in pieces of a
// chosen size, accepts every write, and when the bytes are used up it either falls silent (each
// read times out) or reports the device gone.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <vector>

#include "rask/serial.h"

namespace fuzz {

class MemoryPort final : public rask::SerialPort {
  public:
    enum class End { Silence, Unplugged };

    MemoryPort(std::span<const std::uint8_t> bytes, std::size_t piece, End end)
        : data_(bytes.begin(), bytes.end()), piece_(piece), end_(end) {}

    rask::Result<std::size_t> read(std::span<std::uint8_t> into) override {
        if (pos_ == data_.size()) {
            if (end_ == End::Unplugged) {
                return std::unexpected(
                    rask::Error("Device disconnected", rask::ErrorKind::Disconnected));
            }
            return std::unexpected(rask::Error::timed_out());
        }
        const std::size_t n = std::min({into.size(), piece_, data_.size() - pos_});
        std::memcpy(into.data(), data_.data() + pos_, n);
        pos_ += n;
        return n;
    }
    rask::Result<void> write_all(std::span<const std::uint8_t>) override { return {}; }
    rask::Result<void> flush() override { return {}; }
    rask::Result<void> set_read_timeout(std::uint32_t ms) override {
        timeout_ = ms;
        return {};
    }
    std::uint32_t read_timeout() const override { return timeout_; }
    rask::Result<std::uint32_t> bytes_to_read() override {
        return static_cast<std::uint32_t>(data_.size() - pos_);
    }
    // The bytes stand for what arrives over time, so there is never a queue to throw away.
    rask::Result<void> purge_input() override { return {}; }
    std::intptr_t raw_handle() const override { return -1; }

  private:
    std::vector<std::uint8_t> data_;
    std::size_t piece_;
    End end_;
    std::size_t pos_ = 0;
    std::uint32_t timeout_ = rask::kDefaultReadTimeoutMs;
};

// Where the device link's debug echo goes while fuzzing.
inline std::FILE* null_stream() {
    static std::FILE* f = std::fopen("/dev/null", "w");
    return f;
}

}  // namespace fuzz
