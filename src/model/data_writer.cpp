/*
 * Gathers text in memory and hands it to a POSIX file descriptor in large pieces. The factories
 * open the descriptor, `write` fills the buffer and empties it when the next text would not fit,
 * and `finish` flushes and closes. A descriptor of -1 marks a writer that is finished or moved
 * from, and both calls then answer EBADF.
 */
#include "model/data_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace tarmel {

namespace {

std::string os_error(int error) {
    return std::string(std::strerror(error));
}

}  // namespace

DataWriter::DataWriter(int fd) : fd_(fd), buffer_(kBufferSize) {}

DataWriter::DataWriter(DataWriter&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      buffer_(std::move(other.buffer_)),
      used_(std::exchange(other.used_, 0)) {}

DataWriter::~DataWriter() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::expected<DataWriter, std::string> DataWriter::create(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return std::unexpected(os_error(errno));
    }
    return DataWriter(fd);
}

std::expected<DataWriter, std::string> DataWriter::append(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        return std::unexpected(os_error(errno));
    }
    return DataWriter(fd);
}

std::expected<void, std::string> DataWriter::write_all(const char* data, std::size_t size) {
    // The system may take only part of the data, so the rest is offered again.
    while (size > 0) {
        const ssize_t written = ::write(fd_, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::unexpected(os_error(errno));
        }
        // No progress counts as an I/O error; retrying could loop forever.
        if (written == 0) {
            return std::unexpected(os_error(EIO));
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return {};
}

std::expected<void, std::string> DataWriter::flush() {
    // Cleared before writing, so bytes of a failed flush are not sent twice.
    const std::size_t pending = std::exchange(used_, 0);
    return write_all(buffer_.data(), pending);
}

std::expected<void, std::string> DataWriter::write(std::string_view text) {
    if (fd_ < 0) {
        return std::unexpected(os_error(EBADF));
    }
    // With 8000 bytes held, a text of 192 still fits and one of 193 flushes first.
    if (used_ + text.size() > buffer_.size()) {
        if (auto flushed = flush(); !flushed) {
            return flushed;
        }
    }
    // Text as large as the buffer goes straight to the file instead of being copied first.
    if (text.size() >= buffer_.size()) {
        return write_all(text.data(), text.size());
    }
    std::memcpy(buffer_.data() + used_, text.data(), text.size());
    used_ += text.size();
    return {};
}

std::expected<void, std::string> DataWriter::finish() {
    if (fd_ < 0) {
        return std::unexpected(os_error(EBADF));
    }
    auto flushed = flush();
    // Given up before closing, so the destructor cannot close the same number again.
    const int fd = std::exchange(fd_, -1);
    const int closed = ::close(fd);
    const int close_error = errno;
    // A flush error came first and hides a close error.
    if (!flushed) {
        return flushed;
    }
    if (closed != 0) {
        return std::unexpected(os_error(close_error));
    }
    return {};
}

}  // namespace tarmel
