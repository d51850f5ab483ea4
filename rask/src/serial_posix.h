#pragma once

#include "rask/serial.h"

namespace rask {

// termios port. Pseudo-terminals work as well as real USB serial devices, which the tests rely on.
class PosixSerialPort final : public SerialPort {
  public:
    static Result<std::unique_ptr<SerialPort>> open(const std::string& path);
    // Takes over a descriptor that is open already, as it is: nothing is set on it, and it is
    // closed with the port. Tests put the port over a socket this way, whose output queue a peer
    // that does not read keeps full; a pseudo-terminal's queue is always empty.
    static std::unique_ptr<SerialPort> adopt(int fd);
    ~PosixSerialPort() override;
    PosixSerialPort(const PosixSerialPort&) = delete;
    PosixSerialPort& operator=(const PosixSerialPort&) = delete;

    Result<std::size_t> read(std::span<std::uint8_t> into) override;
    Result<void> write_all(std::span<const std::uint8_t> bytes) override;
    Result<void> flush() override;
    Result<void> set_read_timeout(std::uint32_t millis) override;
    std::uint32_t read_timeout() const override { return timeout_ms_; }
    Result<std::uint32_t> bytes_to_read() override;
    Result<void> purge_input() override;
    std::intptr_t raw_handle() const override { return fd_; }

  private:
    explicit PosixSerialPort(int fd) : fd_(fd) {}

    int fd_;
    std::uint32_t timeout_ms_ = kDefaultReadTimeoutMs;
};

}  // namespace rask
