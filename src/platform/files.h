#pragma once

// Files as the program writes and reads them: data files through a buffer, the configuration
// replaced in one step (or written in place where its folder takes no new file), and only
// regular files read. Error texts are the operating system's one-line message ("No space left on
// device"), which the callers show or log as they stand.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct stat;

namespace tarmel::platform {

// Why a new file could not be made.
struct CreateError {
    std::string message;      // the system's one-line message
    bool name_taken = false;  // something (a file, a link, a folder) already has the name
};

// Bytes an output file wrote into a regular file, with that file's identity, so that a part it
// could not take back is known again later in that very file, and in no other that has its name.
struct WrittenPart {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t from = 0;  // the file's length before them
    std::uint64_t to = 0;    // and after them
};

// A file open for writing through an 8192-byte buffer. `finish` flushes and closes and reports
// any error of either; a file dropped without `finish` closes quietly (only error paths do that,
// which have already reported their error). `discard` takes back everything this object wrote,
// so a row, or a file, that failed midway never stays behind looking whole.
class OutputFile {
  public:
    static constexpr std::size_t kBufferSize = 8192;

    // A new file, made by this call: whatever already has the name (a file, a dangling link, a
    // folder) is left alone and the call fails with `name_taken`, so that a save never writes
    // into a file it did not make, nor through a link to somewhere else.
    static std::expected<OutputFile, CreateError> create(const std::filesystem::path& path);
    // An existing regular file, written at its end; a missing file is an error, it is not
    // created. A symbolic link at the name is not followed (the error is the system's), so a file
    // swapped for a symbolic link never sends a row elsewhere. A hard link, though, is no link to
    // follow but the file itself under one more name: whatever file is linked in at the name, one
    // that also lives in another folder, takes the rows. Anything else that is not a
    // regular file (a named pipe with or without a reader, a socket, a device) is refused with
    // "not a regular file" before anything is written, and opening it cannot hold the caller up;
    // a folder gives the system's message. A file without any write permission was made read-only
    // on purpose and takes nothing ("Permission denied"), also for a user whom the permission bits
    // do not stop (root). The file is opened for reading too, to learn how it ends
    // (`at_line_start`), so one that may not be read is refused with the system's message.
    static std::expected<OutputFile, std::string> append(const std::filesystem::path& path);

    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&&) = delete;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // Whether this is the very file `part` was written into (the same device and inode), not
    // merely one with its name.
    bool holds(const WrittenPart& part) const;
    // Cuts `part` off an appended file before anything is written, when this is the part's very
    // file and the part still ends it, as the open file shows now; a file that has changed since
    // keeps every byte. The error is the system's when the cut fails; the file is then left as it
    // is.
    std::expected<void, std::string> cut_off(const WrittenPart& part);
    // Whether the next byte written starts a line: the appended file, as it stands now with the
    // text still buffered, is empty or ends in a line feed.
    std::expected<bool, std::string> at_line_start() const;

    std::expected<void, std::string> write(std::string_view text);
    std::expected<void, std::string> finish();
    // Leaves the file as it was before this object opened it, also after `finish`: a created
    // file is removed, an appended one is cut back to its length at the opening. Only this
    // object's own file, as it left it, is touched: an appended file is cut through a descriptor
    // that was checked to be that file (once closed, it is opened again by its name, without
    // following a link or waiting on a pipe), so a file put at the name meanwhile keeps every
    // byte. A created file can only be removed by its name: only while its folder shows this
    // very file under it, which leaves the moment between that look and the removal. Closes the
    // file.
    std::expected<void, std::string> discard();
    // What this object wrote and a failed `discard` left in the file.
    const std::optional<WrittenPart>& left_behind() const { return left_behind_; }

  private:
    OutputFile(int fd, std::filesystem::path path, bool created, const struct stat& info);
    std::expected<void, std::string> write_all(const char* data, std::size_t size);
    std::expected<void, std::string> flush();
    WrittenPart written() const;
    bool is_own(const struct stat& info) const;
    // The take-backs of `discard`: the created file removed, the appended one cut back.
    std::expected<void, std::string> remove_own() const;
    std::expected<void, std::string> cut_back();

    int fd_ = -1;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    std::filesystem::path path_;
    bool created_ = false;
    bool discarded_ = false;
    // Identity and length when opened, and what has reached the file since, to undo exactly
    // this object's writes.
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
    std::uint64_t opened_size_ = 0;
    std::uint64_t written_ = 0;
    std::optional<WrittenPart> left_behind_;
};

// Tests only: called with the file's path after a cut has checked the file and before it cuts,
// so that a test can put another file at the name in that very moment. Unset in the program.
using BeforeCut = void (*)(const std::filesystem::path& path);
void set_before_cut(BeforeCut hook);

// Replaces the file at `path` with `content` so that readers see either the old or the new
// content, never a torn one: written to a temporary file beside it, flushed to the disk, then
// renamed over it. Only a regular file is replaced: anything else at the path (a named pipe, a
// device, a folder, also at the end of a link) is left alone and the call fails ("open: not a
// regular file"). A failure leaves the file as it was and removes the temporary file. A symbolic
// link is followed and its target replaced, the link stays. The replacement keeps the mode (and,
// where the system allows, the owner) of the file it replaces; a new file gets the permissions any
// new file of the user would get. A file that may not be written, or that has no write permission
// at all, is left alone and the call fails. When its folder takes no new file but the file itself
// may be written, the file is written in place instead (a crash part-way can then tear it). The
// error names the step that failed ("rename: ...").
std::expected<void, std::string> replace_file(const std::filesystem::path& path,
                                              std::string_view content);

// The whole content of a regular file of at most `max_size` bytes. Anything else is refused
// without reading it through (see `InputFile::open_regular`). The error names the path: "cannot
// open <path>: <why>", "cannot read <path>: <why>" or "<path> is larger than <max_size> bytes".
std::expected<std::string, std::string> read_file(const std::filesystem::path& path,
                                                  std::size_t max_size);

// A regular file open for reading; the descriptor closes with the object.
class InputFile {
  public:
    // Only a regular file is opened: opening a FIFO would wait for a writer forever, and a device
    // may never end or may act on being opened. The check is made on the path first, so that no
    // such thing is opened at all, and again on what was opened, in case the path was replaced in
    // between (the non-blocking open keeps that case from waiting). A folder keeps the operating
    // system's own message; anything else that is not a regular file is refused with
    // `not_regular`.
    static std::expected<InputFile, std::string> open_regular(const std::filesystem::path& path,
                                                              std::string_view not_regular);

    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&&) = delete;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    // Up to `buffer.size()` bytes; 0 at the end of the file.
    std::expected<std::size_t, std::string> read(std::span<char> buffer);

  private:
    explicit InputFile(int fd) : fd_(fd) {}

    int fd_ = -1;
};

}  // namespace tarmel::platform
