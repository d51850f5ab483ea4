#include "serial_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <optional>
#include <thread>

namespace rask {
namespace {

Error os_error(int err) {
    return Error(std::strerror(err));
}

Error disconnected() {
    return Error("Device disconnected", ErrorKind::Disconnected);
}

using Clock = std::chrono::steady_clock;

// How long `bytes` take on the line at 115200 baud, 8N1: ten bits each.
std::chrono::microseconds line_time(std::size_t bytes) {
    return std::chrono::microseconds(static_cast<std::int64_t>(bytes) * 10 * 1'000'000 / 115'200);
}

// An instrument that stops taking data must not block a write for ever: it may take as long as
// a read may wait, plus the time its bytes need on the line.
Clock::time_point write_deadline(std::uint32_t read_timeout_ms, std::size_t bytes) {
    return Clock::now() + std::chrono::milliseconds(read_timeout_ms) + line_time(bytes);
}

}  // namespace

Result<std::unique_ptr<SerialPort>> open_serial_port(const std::string& path) {
    return PosixSerialPort::open(path);
}

Result<std::unique_ptr<SerialPort>> PosixSerialPort::open(const std::string& path) {
    // Non-blocking so that neither the open (modem lines) nor a read can hang; reads wait in poll.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        return fail(fmt::format("{}: {}", path, std::strerror(err)));
    }
    std::unique_ptr<PosixSerialPort> port(new PosixSerialPort(fd));
    // TIOCEXCL keeps other users out (not root); the lock also catches a second open by us.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return fail(fmt::format("{}: port is busy", path));
    }
    if (::ioctl(fd, TIOCEXCL) != 0) {
        const int err = errno;
        return fail(fmt::format("{}: {}", path, std::strerror(err)));
    }
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        const int err = errno;
        return fail(fmt::format("{}: {}", path, std::strerror(err)));
    }
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, B115200);
    ::cfsetospeed(&tio, B115200);
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        const int err = errno;
        return fail(fmt::format("{}: {}", path, std::strerror(err)));
    }
    // Bytes that arrived before raw mode was set were seen through the wrong settings.
    ::tcflush(fd, TCIFLUSH);
    return std::unique_ptr<SerialPort>(std::move(port));
}

std::unique_ptr<SerialPort> PosixSerialPort::adopt(int fd) {
    return std::unique_ptr<SerialPort>(new PosixSerialPort(fd));
}

PosixSerialPort::~PosixSerialPort() {
    ::close(fd_);
}

Result<std::size_t> PosixSerialPort::read(std::span<std::uint8_t> into) {
    if (into.empty()) {
        return 0;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms_);
    for (;;) {
        const ssize_t n = ::read(fd_, into.data(), into.size());
        if (n > 0) {
            return static_cast<std::size_t>(n);
        }
        if (n == 0) {
            return std::unexpected(disconnected());
        }
        if (errno == EIO) {
            // What a pseudo-terminal or a USB adapter reports once its other end is gone.
            return std::unexpected(disconnected());
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            return std::unexpected(os_error(errno));
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return std::unexpected(Error::timed_out());
        }
        pollfd pfd{fd_, POLLIN, 0};
        const int wait = static_cast<int>(std::min<long long>(left.count(), INT_MAX));
        const int r = ::poll(&pfd, 1, wait);
        if (r < 0 && errno != EINTR) {
            return std::unexpected(os_error(errno));
        }
        if (r > 0 && (pfd.revents & POLLIN) == 0 && (pfd.revents & (POLLHUP | POLLERR)) != 0) {
            return std::unexpected(disconnected());
        }
        if (r > 0 && (pfd.revents & POLLNVAL) != 0) {
            return std::unexpected(os_error(EBADF));
        }
    }
}

Result<void> PosixSerialPort::write_all(std::span<const std::uint8_t> bytes) {
    const auto deadline = write_deadline(timeout_ms_, bytes.size());
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EIO) {
            return std::unexpected(disconnected());
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            return std::unexpected(os_error(errno));
        }
        // Output queue full: wait for room until the deadline, and notice a hang-up.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return std::unexpected(Error::timed_out());
        }
        pollfd pfd{fd_, POLLOUT, 0};
        const int r = ::poll(&pfd, 1, static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
        if (r < 0 && errno != EINTR) {
            return std::unexpected(os_error(errno));
        }
        if (r > 0 && (pfd.revents & POLLOUT) == 0 && (pfd.revents & (POLLHUP | POLLERR)) != 0) {
            return std::unexpected(disconnected());
        }
    }
    return {};
}

Result<void> PosixSerialPort::flush() {
    // tcdrain has no time limit, so the output queue is watched against a deadline instead. (A
    // pseudo-terminal reports an empty queue at once.)
    std::optional<Clock::time_point> deadline;
    for (;;) {
        int queued = 0;
        if (::ioctl(fd_, TIOCOUTQ, &queued) != 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EIO) {
                return std::unexpected(disconnected());
            }
            return std::unexpected(os_error(errno));
        }
        if (queued <= 0) {
            return {};
        }
        const auto bytes = static_cast<std::size_t>(queued);
        if (!deadline) {
            deadline = write_deadline(timeout_ms_, bytes);
        }
        const auto now = Clock::now();
        if (now >= *deadline) {
            return std::unexpected(Error::timed_out());
        }
        // Look again once the queued bytes could have left, within sensible limits.
        const auto pause = std::clamp<Clock::duration>(
            line_time(bytes), std::chrono::microseconds(100), std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, *deadline - now));
    }
}

Result<void> PosixSerialPort::set_read_timeout(std::uint32_t millis) {
    timeout_ms_ = millis;
    return {};
}

Result<std::uint32_t> PosixSerialPort::bytes_to_read() {
    int count = 0;
    if (::ioctl(fd_, FIONREAD, &count) != 0) {
        return std::unexpected(os_error(errno));
    }
    return static_cast<std::uint32_t>(std::max(count, 0));
}

Result<void> PosixSerialPort::purge_input() {
    if (::tcflush(fd_, TCIFLUSH) != 0) {
        return std::unexpected(os_error(errno));
    }
    return {};
}

}  // namespace rask
