#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>
#include <utility>

namespace tarmel::platform {

namespace {

std::string os_error(int error) {
    return std::string(std::strerror(error));
}

std::string errno_text(std::string_view step) {
    return std::string(step) + ": " + os_error(errno);
}

std::string larger_than(const std::filesystem::path& path, std::size_t max_size) {
    return path.string() + " is larger than " + std::to_string(max_size) + " bytes";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Buffered output

OutputFile::OutputFile(int fd) : fd_(fd), buffer_(kBufferSize) {}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      buffer_(std::move(other.buffer_)),
      used_(std::exchange(other.used_, 0)) {}

OutputFile::~OutputFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::expected<OutputFile, std::string> OutputFile::create(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return std::unexpected(os_error(errno));
    }
    return OutputFile(fd);
}

std::expected<OutputFile, std::string> OutputFile::append(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        return std::unexpected(os_error(errno));
    }
    return OutputFile(fd);
}

std::expected<void, std::string> OutputFile::write_all(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd_, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::unexpected(os_error(errno));
        }
        if (written == 0) {
            return std::unexpected(os_error(EIO));
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return {};
}

std::expected<void, std::string> OutputFile::flush() {
    const std::size_t pending = std::exchange(used_, 0);
    return write_all(buffer_.data(), pending);
}

std::expected<void, std::string> OutputFile::write(std::string_view text) {
    if (fd_ < 0) {
        return std::unexpected(os_error(EBADF));
    }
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

std::expected<void, std::string> OutputFile::finish() {
    if (fd_ < 0) {
        return std::unexpected(os_error(EBADF));
    }
    auto flushed = flush();
    const int fd = std::exchange(fd_, -1);
    const int closed = ::close(fd);
    const int close_error = errno;
    if (!flushed) {
        return flushed;
    }
    if (closed != 0) {
        return std::unexpected(os_error(close_error));
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// Replacing a file in one step

namespace {

class TempFile {
  public:
    explicit TempFile(const std::filesystem::path& target) {
        std::string pattern = target.string() + ".XXXXXX";
        name_.assign(pattern.begin(), pattern.end());
        name_.push_back('\0');
        fd_ = ::mkstemp(name_.data());
        if (fd_ >= 0) {
            // mkstemp creates the file private to the user; the replacement is an ordinary file
            // and keeps the permissions any other file of the user would get.
            mode_t mask = ::umask(0);
            ::umask(mask);
            ::fchmod(fd_, 0666 & ~mask);
        }
    }
    ~TempFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        if (!committed_ && created()) {
            ::unlink(name_.data());
        }
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    bool created() const { return fd_ >= 0 || closed_; }
    const char* name() const { return name_.data(); }

    std::expected<void, std::string> write_all(std::string_view data) {
        while (!data.empty()) {
            ssize_t n = ::write(fd_, data.data(), data.size());
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return std::unexpected(errno_text("write"));
            }
            data.remove_prefix(static_cast<std::size_t>(n));
        }
        return {};
    }

    // Flushes to the disk before the rename, so a crash cannot leave a renamed but empty file.
    std::expected<void, std::string> sync_and_close() {
        if (::fsync(fd_) != 0) {
            return std::unexpected(errno_text("fsync"));
        }
        int fd = fd_;
        fd_ = -1;
        closed_ = true;
        if (::close(fd) != 0) {
            return std::unexpected(errno_text("close"));
        }
        return {};
    }

    void commit() { committed_ = true; }

  private:
    std::vector<char> name_;
    int fd_ = -1;
    bool closed_ = false;
    bool committed_ = false;
};

}  // namespace

std::expected<void, std::string> replace_file(const std::filesystem::path& target,
                                              std::string_view content) {
    TempFile temp(target);
    if (!temp.created()) {
        return std::unexpected(errno_text("create"));
    }
    if (auto r = temp.write_all(content); !r) {
        return r;
    }
    if (auto r = temp.sync_and_close(); !r) {
        return r;
    }
    if (::rename(temp.name(), target.c_str()) != 0) {
        return std::unexpected(errno_text("rename"));
    }
    temp.commit();
    // Makes the rename itself durable; the file is already complete if this fails.
    int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

std::expected<std::string, std::string> read_file(const std::filesystem::path& path,
                                                  std::size_t max_size) {
    auto file = InputFile::open_regular(path, "not a regular file");
    if (!file) {
        return std::unexpected("cannot open " + path.string() + ": " + file.error());
    }
    std::string content;
    std::array<char, 8192> buffer{};
    for (;;) {
        auto got = file->read(buffer);
        if (!got) {
            return std::unexpected("cannot read " + path.string() + ": " + got.error());
        }
        if (*got == 0) {
            return content;
        }
        if (*got > max_size - content.size()) {
            return std::unexpected(larger_than(path, max_size));
        }
        content.append(buffer.data(), *got);
    }
}

// ---------------------------------------------------------------------------------------------
// Reading regular files

namespace {

std::optional<std::string> refusal(const struct stat& info, std::string_view not_regular) {
    if (S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    if (S_ISDIR(info.st_mode)) {
        return os_error(EISDIR);
    }
    return std::string(not_regular);
}

}  // namespace

std::expected<InputFile, std::string> InputFile::open_regular(const std::filesystem::path& path,
                                                              std::string_view not_regular) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::unexpected(os_error(errno));
    }
    if (auto refused = refusal(info, not_regular)) {
        return std::unexpected(std::move(*refused));
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return std::unexpected(os_error(errno));
    }
    InputFile file(fd);
    if (::fstat(fd, &info) != 0) {
        return std::unexpected(os_error(errno));
    }
    if (auto refused = refusal(info, not_regular)) {
        return std::unexpected(std::move(*refused));
    }
    return file;
}

InputFile::InputFile(InputFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

InputFile::~InputFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::expected<std::size_t, std::string> InputFile::read(std::span<char> buffer) {
    for (;;) {
        const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::unexpected(os_error(errno));
        }
        return static_cast<std::size_t>(got);
    }
}

}  // namespace tarmel::platform
