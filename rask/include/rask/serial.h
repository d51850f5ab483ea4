#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "rask/error.h"

namespace rask {

// The operating system's side of one open serial port. Each platform supplies its own
// implementation; the framing code above it sees only this interface.
class SerialPort {
  public:
    virtual ~SerialPort() = default;

    // Returns at once with the bytes already waiting (at least one); otherwise waits up to the
    // read time-out for the first byte. No byte in time fails with ErrorKind::TimedOut; a port
    // whose other end went away fails with ErrorKind::Disconnected.
    virtual Result<std::size_t> read(std::span<std::uint8_t> into) = 0;
    // Writes every byte. A port that stops taking bytes fails with ErrorKind::TimedOut once the
    // read time-out plus the bytes' time on the line has passed.
    virtual Result<void> write_all(std::span<const std::uint8_t> bytes) = 0;
    // Waits until the written bytes have left the host; fails with ErrorKind::TimedOut when they
    // have not left within the read time-out plus their time on the line.
    virtual Result<void> flush() = 0;
    virtual Result<void> set_read_timeout(std::uint32_t millis) = 0;
    virtual std::uint32_t read_timeout() const = 0;
    // Bytes waiting in the operating system's input queue.
    virtual Result<std::uint32_t> bytes_to_read() = 0;
    // Discards the operating system's input queue.
    virtual Result<void> purge_input() = 0;
    // The operating system's handle (a file descriptor here).
    virtual std::intptr_t raw_handle() const = 0;
};

// What a port waits for a reply's first byte unless a measurement widens it for its own wait.
inline constexpr std::uint32_t kDefaultReadTimeoutMs = 1320;

// Opens the port at `path` read-write and exclusively, raw 115200 baud 8N1 without flow control,
// with the default read time-out.
Result<std::unique_ptr<SerialPort>> open_serial_port(const std::string& path);

}  // namespace rask
