#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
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

namespace {

// Why something that is not a regular file is refused: a folder keeps the system's message.
std::optional<std::string> refusal(const struct stat& info, std::string_view not_regular) {
    if (S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    if (S_ISDIR(info.st_mode)) {
        return os_error(EISDIR);
    }
    return std::string(not_regular);
}

constexpr std::string_view kNotRegularFile = "not a regular file";
constexpr std::string_view kChangedSince = "the file has changed since it was written";

// A file without any write permission was made read-only on purpose.
bool has_no_write_bits(const struct stat& info) {
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// A descriptor that closes with its scope.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

BeforeCut g_before_cut = nullptr;

// Every cut goes through a descriptor already checked to be the file meant, so that no change of
// the name after the check can send it to another file.
std::expected<void, std::string> cut_to(int fd, const std::filesystem::path& path,
                                        std::uint64_t size) {
    if (g_before_cut != nullptr) {
        g_before_cut(path);
    }
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        return std::unexpected(os_error(errno));
    }
    return {};
}

}  // namespace

void set_before_cut(BeforeCut hook) {
    g_before_cut = hook;
}

OutputFile::OutputFile(int fd, std::filesystem::path path, bool created, const struct stat& info)
    : fd_(fd),
      buffer_(kBufferSize),
      path_(std::move(path)),
      created_(created),
      device_(info.st_dev),
      inode_(info.st_ino),
      opened_size_(static_cast<std::uint64_t>(info.st_size)) {}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      buffer_(std::move(other.buffer_)),
      used_(std::exchange(other.used_, 0)),
      path_(std::move(other.path_)),
      created_(other.created_),
      discarded_(std::exchange(other.discarded_, true)),
      device_(other.device_),
      inode_(other.inode_),
      opened_size_(other.opened_size_),
      written_(other.written_),
      left_behind_(other.left_behind_) {}

OutputFile::~OutputFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::expected<OutputFile, CreateError> OutputFile::create(const std::filesystem::path& path) {
    // O_EXCL also refuses a link, dangling or not, without following it.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        const int error = errno;
        return std::unexpected(CreateError{os_error(error), error == EEXIST});
    }
    // Without its identity (which fstat on a file just made does not fail to give), a failed
    // file is not removed: nothing else would show that the name is still this file.
    struct stat info {};
    static_cast<void>(::fstat(fd, &info));
    return OutputFile(fd, path, true, info);
}

std::expected<OutputFile, std::string> OutputFile::append(const std::filesystem::path& path) {
    // Something that is no file is not even opened where the path shows it; a link is left to the
    // opening, which refuses it with the system's message.
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && !S_ISLNK(info.st_mode)) {
        if (auto refused = refusal(info, kNotRegularFile)) {
            return std::unexpected(std::move(*refused));
        }
    }
    // Not blocking, so that a pipe put at the path meanwhile cannot hold us up; checked again on
    // what was opened.
    const int fd =
        ::open(path.c_str(), O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return std::unexpected(os_error(errno));
    }
    std::optional<std::string> refused;
    if (::fstat(fd, &info) != 0) {
        refused = os_error(errno);
    } else {
        refused = refusal(info, kNotRegularFile);
        if (!refused && has_no_write_bits(info)) {
            refused = os_error(EACCES);
        }
    }
    if (refused) {
        ::close(fd);
        return std::unexpected(std::move(*refused));
    }
    return OutputFile(fd, path, false, info);
}

WrittenPart OutputFile::written() const {
    return {device_, inode_, opened_size_, opened_size_ + written_};
}

bool OutputFile::holds(const WrittenPart& part) const {
    return part.device == device_ && part.inode == inode_;
}

bool OutputFile::is_own(const struct stat& info) const {
    return info.st_dev == device_ && info.st_ino == inode_;
}

std::expected<void, std::string> OutputFile::cut_off(const WrittenPart& part) {
    if (fd_ < 0) {
        return std::unexpected(os_error(EBADF));
    }
    if (created_ || written_ > 0 || used_ > 0 || !holds(part)) {
        return {};
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        return std::unexpected(os_error(errno));
    }
    if (static_cast<std::uint64_t>(info.st_size) != part.to) {
        return {};
    }
    if (auto cut = cut_to(fd_, path_, part.from); !cut) {
        return cut;
    }
    opened_size_ = part.from;
    return {};
}

std::expected<bool, std::string> OutputFile::at_line_start() const {
    if (fd_ < 0) {
        return std::unexpected(os_error(EBADF));
    }
    if (used_ > 0) {
        return buffer_[used_ - 1] == '\n';
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        return std::unexpected(os_error(errno));
    }
    if (info.st_size == 0) {
        return true;
    }
    char last = 0;
    ssize_t got = 0;
    do {
        got = ::pread(fd_, &last, 1, info.st_size - 1);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        return std::unexpected(os_error(errno));
    }
    // Nothing there: the file was cut short in between, and a line break more is the safe side.
    return got == 1 && last == '\n';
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
        written_ += static_cast<std::uint64_t>(written);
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

std::expected<void, std::string> OutputFile::discard() {
    used_ = 0;
    if (std::exchange(discarded_, true)) {
        return {};  // undone once; a second call has nothing left to take back
    }
    std::expected<void, std::string> result;
    if (created_) {
        result = remove_own();
    } else if (written_ > 0) {
        result = cut_back();
    }
    if (!result && written_ > 0) {
        left_behind_ = written();
    }
    if (fd_ >= 0) {
        ::close(std::exchange(fd_, -1));
    }
    return result;
}

// The system removes a file by its name alone, so the name is looked up in its folder, held open,
// and removed only when it shows this very file. That leaves one window no call here closes: a
// file renamed onto the name between the look and the removal would be removed instead.
std::expected<void, std::string> OutputFile::remove_own() const {
    const std::filesystem::path folder =
        path_.has_parent_path() ? path_.parent_path() : std::filesystem::path(".");
    const Descriptor dir(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) {
        return std::unexpected(os_error(errno));
    }
    const std::string name = path_.filename().string();
    struct stat info {};
    if (::fstatat(dir.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) {
            return {};  // gone already
        }
        return std::unexpected(os_error(errno));
    }
    if (!is_own(info)) {
        return {};  // another file has the name now
    }
    if (::unlinkat(dir.get(), name.c_str(), 0) != 0) {
        return std::unexpected(os_error(errno));
    }
    return {};
}

std::expected<void, std::string> OutputFile::cut_back() {
    struct stat info {};
    int fd = fd_;
    std::optional<Descriptor> reopened;
    if (fd < 0) {
        // Once closed, the name is all that is left. Only a regular file that is this object's
        // is opened again, without following a link and without waiting on a pipe put there
        // since; what was opened is checked again below.
        if (::lstat(path_.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || !is_own(info)) {
            return {};
        }
        reopened.emplace(
            ::open(path_.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        fd = reopened->get();
        if (fd < 0) {
            return std::unexpected(os_error(errno));
        }
    }
    if (::fstat(fd, &info) != 0) {
        return std::unexpected(os_error(errno));
    }
    if (!is_own(info)) {
        return {};  // another file took the name between the look and the opening
    }
    // What was written after this object's writes is someone else's and is not cut.
    if (static_cast<std::uint64_t>(info.st_size) != written().to) {
        return std::unexpected(std::string(kChangedSince));
    }
    return cut_to(fd, path_, opened_size_);
}

// ---------------------------------------------------------------------------------------------
// Replacing a file in one step

namespace {

constexpr std::string_view kNotRegular = "open: not a regular file";

std::expected<void, std::string> write_all_to(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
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

class TempFile {
  public:
    explicit TempFile(const std::filesystem::path& target) {
        std::string pattern = target.string() + ".XXXXXX";
        name_.assign(pattern.begin(), pattern.end());
        name_.push_back('\0');
        fd_ = ::mkstemp(name_.data());
        create_error_ = fd_ < 0 ? errno : 0;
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
    int create_error() const { return create_error_; }
    const char* name() const { return name_.data(); }

    // mkstemp makes the file private to the user; the replacement takes over the owner and mode
    // of the file it replaces, or gets those of any new file of the user. Another owner can only
    // be kept where the system allows it, so failing to is no error.
    void take_attributes_of(const struct stat* existing) {
        if (existing == nullptr) {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            ::fchmod(fd_, 0666 & ~mask);
            return;
        }
        if (existing->st_uid != ::geteuid()) {
            static_cast<void>(::fchown(fd_, existing->st_uid, static_cast<gid_t>(-1)));
        }
        if (existing->st_gid != ::getegid()) {
            static_cast<void>(::fchown(fd_, static_cast<uid_t>(-1), existing->st_gid));
        }
        // After the owner, which clears the set-id bits.
        ::fchmod(fd_, existing->st_mode & 07777);
    }

    std::expected<void, std::string> write_all(std::string_view data) {
        return write_all_to(fd_, data);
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
    int create_error_ = 0;
    bool closed_ = false;
    bool committed_ = false;
};

// The file a path stands for once symbolic links are followed, so that a link into a set-up kept
// elsewhere is written through rather than replaced by a plain file. A dangling link gives the
// path it points to, which the write then creates, as writing through the link would.
std::expected<std::filesystem::path, std::string> follow_links(std::filesystem::path path) {
    constexpr int kMaxLinks = 40;  // the kernel's own limit
    for (int followed = 0; followed <= kMaxLinks; ++followed) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) {
            return path;
        }
        const std::filesystem::path link = std::filesystem::read_symlink(path, ec);
        if (ec) {
            return std::unexpected("readlink: " + ec.message());
        }
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    return std::unexpected("readlink: " + os_error(ELOOP));
}

// Why an existing file may not be written, if it may not. A file without any write permission
// was made read-only on purpose and is left alone even by a user whom the permission bits do not
// stop (root); otherwise the system decides, which also covers read-only file systems.
std::optional<std::string> write_refusal(const std::filesystem::path& path,
                                         const struct stat& info) {
    if (has_no_write_bits(info)) {
        return "read-only: " + os_error(EACCES);
    }
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 &&
        (errno == EACCES || errno == EPERM || errno == EROFS)) {
        return errno_text("read-only");
    }
    return std::nullopt;
}

// The plain write for a folder that takes no new file but whose file may be written: a crash
// part-way can leave the file torn, which beats never keeping what the user chose.
std::expected<void, std::string> write_in_place(const std::filesystem::path& target,
                                                std::string_view content) {
    // Not blocking, so that something other than a file put there meanwhile cannot hang us.
    const int fd =
        ::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) {
        return std::unexpected(errno_text("open"));
    }
    auto written = [&]() -> std::expected<void, std::string> {
        struct stat info {};
        if (::fstat(fd, &info) != 0) {
            return std::unexpected(errno_text("fstat"));
        }
        if (!S_ISREG(info.st_mode)) {
            return std::unexpected(std::string(kNotRegular));
        }
        if (::ftruncate(fd, 0) != 0) {
            return std::unexpected(errno_text("truncate"));
        }
        if (auto r = write_all_to(fd, content); !r) {
            return r;
        }
        if (::fsync(fd) != 0) {
            return std::unexpected(errno_text("fsync"));
        }
        return {};
    }();
    if (::close(fd) != 0 && written) {
        return std::unexpected(errno_text("close"));
    }
    return written;
}

}  // namespace

std::expected<void, std::string> replace_file(const std::filesystem::path& path,
                                              std::string_view content) {
    auto target = follow_links(path);
    if (!target) {
        return std::unexpected(std::move(target.error()));
    }
    struct stat existing {};
    const bool exists = ::stat(target->c_str(), &existing) == 0;
    if (exists) {
        // A rename would put a plain file where a pipe or a device node was, which another
        // program may be waiting on; the in-place write refuses such a thing just the same.
        if (!S_ISREG(existing.st_mode)) {
            return std::unexpected(std::string(kNotRegular));
        }
        if (auto refused = write_refusal(*target, existing)) {
            return std::unexpected(std::move(*refused));
        }
    }
    TempFile temp(*target);
    if (!temp.created()) {
        const int error = temp.create_error();
        if (error == EACCES || error == EPERM || error == EROFS) {
            return write_in_place(*target, content);
        }
        return std::unexpected("create: " + os_error(error));
    }
    temp.take_attributes_of(exists ? &existing : nullptr);
    if (auto r = temp.write_all(content); !r) {
        return r;
    }
    if (auto r = temp.sync_and_close(); !r) {
        return r;
    }
    if (::rename(temp.name(), target->c_str()) != 0) {
        return std::unexpected(errno_text("rename"));
    }
    temp.commit();
    // Makes the rename itself durable; the file is already complete if this fails.
    const std::filesystem::path folder =
        target->has_parent_path() ? target->parent_path() : std::filesystem::path(".");
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
