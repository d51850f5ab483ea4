#include "platform/files.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <expected>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "file_size_limit.h"
#include "temp_folder.h"
#include "truncate_refusal.h"

namespace {

namespace fs = std::filesystem;
using tarmel::platform::InputFile;
using tarmel::platform::OutputFile;
using tarmel::testing::read_text;
using tarmel::testing::TempFolder;

std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        names.push_back(e.path().filename().string());
    }
    return names;
}

TEST(OutputFile, BuffersShortTextAndWritesLongTextStraightThrough) {
    TempFolder folder("tarmel_files");
    const fs::path path = folder / "data.csv";
    auto file = OutputFile::create(path);
    ASSERT_TRUE(file.has_value()) << file.error().message;
    ASSERT_TRUE(file->write("head\n").has_value());
    EXPECT_EQ(read_text(path), "");
    const std::string row(OutputFile::kBufferSize, 'x');
    ASSERT_TRUE(file->write(row).has_value());
    EXPECT_EQ(read_text(path), "head\n" + row);
    ASSERT_TRUE(file->write("tail").has_value());
    ASSERT_TRUE(file->finish().has_value());
    EXPECT_EQ(read_text(path), "head\n" + row + "tail");

    auto appended = OutputFile::append(path);
    ASSERT_TRUE(appended.has_value()) << appended.error();
    ASSERT_TRUE(appended->write("!").has_value());
    ASSERT_TRUE(appended->finish().has_value());
    EXPECT_EQ(read_text(path), "head\n" + row + "tail!");
    // Finished is closed.
    EXPECT_EQ(appended->write("?").error(), "Bad file descriptor");
}

TEST(OutputFile, ErrorsAreTheSystemsMessages) {
    TempFolder folder("tarmel_files");
    auto missing = OutputFile::append(folder / "missing.csv");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), "No such file or directory");
    EXPECT_FALSE(fs::exists(folder / "missing.csv"));

    // Text that fits the buffer fails only when the file is finished.
    const fs::path path = folder / "full.csv";
    std::ofstream(path) << "head\n";
    auto full = OutputFile::append(path);
    ASSERT_TRUE(full.has_value()) << full.error();
    tarmel::testing::FileSizeLimit limit(fs::file_size(path));
    ASSERT_TRUE(full->write("short").has_value());
    auto finished = full->finish();
    ASSERT_FALSE(finished.has_value());
    EXPECT_EQ(finished.error(), "File too large");
}

TEST(OutputFile, DiscardLeavesTheFileAsItWasBeforeTheOpening) {
    TempFolder folder("tarmel_files");
    const fs::path path = folder / "series.csv";
    std::ofstream(path) << "head\n";
    const std::string row(300, 'x');
    {
        // A write that stops part-way, as on a full disk: the part that fitted is taken back.
        auto file = OutputFile::append(path);
        ASSERT_TRUE(file.has_value()) << file.error();
        tarmel::testing::FileSizeLimit limit(100);
        ASSERT_TRUE(file->write(row).has_value());  // still in the buffer
        auto finished = file->finish();
        ASSERT_FALSE(finished.has_value());
        EXPECT_EQ(finished.error(), "File too large");
        EXPECT_EQ(fs::file_size(path), 100u);
        ASSERT_TRUE(file->discard().has_value());
        EXPECT_EQ(read_text(path), "head\n");
    }
    // A finished append is taken back too, once: a second discard changes nothing more.
    auto done = OutputFile::append(path);
    ASSERT_TRUE(done.has_value()) << done.error();
    ASSERT_TRUE(done->write(row).has_value());
    ASSERT_TRUE(done->finish().has_value());
    ASSERT_TRUE(done->discard().has_value());
    EXPECT_EQ(read_text(path), "head\n");
    ASSERT_TRUE(done->discard().has_value());
    EXPECT_EQ(read_text(path), "head\n");

    // A created file goes, whether finished or not.
    for (bool finish : {false, true}) {
        auto created = OutputFile::create(folder / "new.csv");
        ASSERT_TRUE(created.has_value()) << created.error().message;
        ASSERT_TRUE(created->write(row).has_value());
        if (finish) {
            ASSERT_TRUE(created->finish().has_value());
        }
        ASSERT_TRUE(created->discard().has_value());
        EXPECT_FALSE(fs::exists(folder / "new.csv")) << finish;
    }

    // A file put in its place since is someone else's and stays.
    auto moved = OutputFile::create(folder / "moved.csv");
    ASSERT_TRUE(moved.has_value()) << moved.error().message;
    ASSERT_TRUE(moved->finish().has_value());
    fs::rename(folder / "moved.csv", folder / "elsewhere.csv");
    std::ofstream(folder / "moved.csv") << "other";
    ASSERT_TRUE(moved->discard().has_value());
    EXPECT_EQ(read_text(folder / "moved.csv"), "other");
    EXPECT_TRUE(fs::exists(folder / "elsewhere.csv"));

    // What another program appended after this object's row is not cut, nor is the row under
    // it: the take-back fails and says so, and the row is what it left behind.
    std::ofstream(path, std::ios::trunc) << "head\n";
    auto followed = OutputFile::append(path);
    ASSERT_TRUE(followed.has_value()) << followed.error();
    ASSERT_TRUE(followed->write("row\n").has_value());
    ASSERT_TRUE(followed->finish().has_value());
    std::ofstream(path, std::ios::app) << "theirs\n";
    auto undone = followed->discard();
    ASSERT_FALSE(undone.has_value());
    EXPECT_EQ(undone.error(), "the file has changed since it was written");
    EXPECT_EQ(read_text(path), "head\nrow\ntheirs\n");
    ASSERT_TRUE(followed->left_behind().has_value());
    EXPECT_EQ(followed->left_behind()->from, 5u);
    EXPECT_EQ(followed->left_behind()->to, 9u);
}

// A take-back that the system refuses leaves the bytes behind, and the object says which, in
// which file; one that works leaves nothing behind.
TEST(OutputFile, LeftBehindIsWhatAFailedTakeBackLeft) {
    TempFolder folder("tarmel_files");
    const fs::path path = folder / "series.csv";
    std::ofstream(path) << "head\n";
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    for (bool refused : {false, true}) {
        SCOPED_TRACE(refused);
        std::ofstream(path, std::ios::trunc) << "head\n";
        auto file = OutputFile::append(path);
        ASSERT_TRUE(file.has_value()) << file.error();
        std::optional<tarmel::testing::TruncateRefusal> refusal;
        if (refused) {
            refusal.emplace();
        }
        {
            tarmel::testing::FileSizeLimit limit(8);
            ASSERT_TRUE(file->write("row row\n").has_value());
            ASSERT_FALSE(file->finish().has_value());
        }
        EXPECT_EQ(file->discard().has_value(), !refused);
        if (!refused) {
            EXPECT_EQ(read_text(path), "head\n");
            EXPECT_FALSE(file->left_behind().has_value());
            continue;
        }
        EXPECT_EQ(read_text(path), "head\nrow");
        ASSERT_TRUE(file->left_behind().has_value());
        const tarmel::platform::WrittenPart& part = *file->left_behind();
        EXPECT_EQ(part.device, static_cast<std::uint64_t>(info.st_dev));
        EXPECT_EQ(part.inode, static_cast<std::uint64_t>(info.st_ino));
        EXPECT_EQ(part.from, 5u);
        EXPECT_EQ(part.to, 8u);
    }
}

// A take-back cuts the file it checked, through the descriptor it checked it on: another file put
// at the name between the check and the cut keeps every byte. That holds once the file is closed
// (a finished row, or one whose last flush failed) as well as while a write that failed still
// holds it open.
TEST(OutputFile, ATakeBackCutsOnlyTheFileItChecked) {
    TempFolder folder("tarmel_files");
    const fs::path path = folder / "series.csv";
    static fs::path aside;  // for the hook, which takes no captures
    aside = folder / "aside.csv";
    struct HookSet {
        HookSet() {
            tarmel::platform::set_before_cut([](const fs::path& at) {
                fs::rename(at, aside);
                std::ofstream(at) << "theirs\nwhole\n";
            });
        }
        ~HookSet() { tarmel::platform::set_before_cut(nullptr); }
    };
    struct Case {
        const char* name;
        std::function<void(OutputFile& file)> write;
    };
    const std::string long_row(OutputFile::kBufferSize, 'x');
    const Case cases[] = {
        {"a finished row",
         [](OutputFile& file) {
             ASSERT_TRUE(file.write("row\n").has_value());
             ASSERT_TRUE(file.finish().has_value());
         }},
        {"a row whose last flush failed",
         [](OutputFile& file) {
             tarmel::testing::FileSizeLimit limit(7);
             ASSERT_TRUE(file.write("row\n").has_value());
             ASSERT_FALSE(file.finish().has_value());
         }},
        {"a row whose write failed, the file still open",
         [&](OutputFile& file) {
             tarmel::testing::FileSizeLimit limit(7);
             ASSERT_FALSE(file.write(long_row).has_value());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(aside);
        std::ofstream(path, std::ios::trunc) << "head\n";
        auto file = OutputFile::append(path);
        ASSERT_TRUE(file.has_value()) << file.error();
        c.write(*file);
        std::expected<void, std::string> undone;
        {
            HookSet swapped;
            undone = file->discard();
        }
        EXPECT_TRUE(undone.has_value()) << undone.error();
        EXPECT_EQ(read_text(path), "theirs\nwhole\n");
        EXPECT_EQ(read_text(aside), "head\n") << "the row is taken back from its own file";
    }
}

// Whatever already has the name is left as it is: the file is never emptied, a link never
// followed, whether it points at a file or nowhere.
TEST(OutputFile, CreateMakesANewFileOrNothing) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& at, const fs::path& outside)> put;
    };
    const Case cases[] = {
        {"a file", [](const fs::path& at, const fs::path&) { std::ofstream(at) << "theirs"; }},
        {"a link to a file",
         [](const fs::path& at, const fs::path& outside) {
             std::ofstream(outside) << "theirs";
             fs::create_symlink(outside, at);
         }},
        {"a dangling link",
         [](const fs::path& at, const fs::path& outside) { fs::create_symlink(outside, at); }},
        {"a folder", [](const fs::path& at, const fs::path&) { fs::create_directory(at); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder("tarmel_files");
        const fs::path at = folder / "data.csv";
        const fs::path outside = folder / "outside.csv";
        c.put(at, outside);
        const auto before = fs::symlink_status(at).type();
        const bool outside_there = fs::exists(outside);

        auto created = OutputFile::create(at);
        ASSERT_FALSE(created.has_value());
        EXPECT_TRUE(created.error().name_taken);
        EXPECT_EQ(created.error().message, "File exists");
        EXPECT_EQ(fs::symlink_status(at).type(), before);
        EXPECT_EQ(fs::exists(outside), outside_there);
        if (outside_there) {
            EXPECT_EQ(read_text(outside), "theirs");
        } else if (fs::is_regular_file(at)) {
            EXPECT_EQ(read_text(at), "theirs");
        }
    }

    TempFolder folder("tarmel_files");
    auto missing = OutputFile::create(folder / "missing" / "data.csv");
    ASSERT_FALSE(missing.has_value());
    EXPECT_FALSE(missing.error().name_taken);
    EXPECT_EQ(missing.error().message, "No such file or directory");
}

// Only a regular file takes a row. A file swapped for a link takes none (the link is not
// followed), and nothing that is no file is written to, whether or not a reader waits on it: a
// named pipe, which no one may read, does not hold the program up.
TEST(OutputFile, AppendWritesOnlyTheFileItself) {
    TempFolder folder("tarmel_files");
    const fs::path outside = folder / "outside.csv";
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path& at)> put;  // what stands at the name; its path
        const char* error;
    };
    const Case cases[] = {
        {"a link to a file",
         [&](const fs::path& at) {
             fs::create_symlink(outside, at);
             return at;
         },
         "Too many levels of symbolic links"},
        {"a named pipe",
         [](const fs::path& at) {
             EXPECT_EQ(::mkfifo(at.c_str(), 0600), 0);
             return at;
         },
         "not a regular file"},
        {"a device", [](const fs::path&) { return fs::path("/dev/null"); }, "not a regular file"},
        {"a socket",
         [](const fs::path& at) {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::snprintf(address.sun_path, sizeof address.sun_path, "%s", at.c_str());
             EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
             ::close(fd);
             return at;
         },
         "not a regular file"},
        {"a folder",
         [](const fs::path& at) {
             fs::create_directory(at);
             return at;
         },
         "Is a directory"},
        // Made read-only on purpose, which root, whom the bits do not stop, must respect too.
        {"a file with no write permission",
         [](const fs::path& at) {
             std::ofstream(at) << "kept";
             fs::permissions(
                 at, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
             return at;
         },
         "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(outside, std::ios::trunc) << "theirs";
        const fs::path at = c.put(folder / "data.csv");
        auto appended = OutputFile::append(at);
        ASSERT_FALSE(appended.has_value());
        EXPECT_EQ(appended.error(), c.error);
        EXPECT_EQ(read_text(outside), "theirs");
        if (fs::is_regular_file(fs::symlink_status(at))) {
            EXPECT_EQ(read_text(at), "kept");
        }
        if (at.parent_path() == folder.path()) {
            fs::remove(at);
        }
    }

    // A pipe that someone reads takes nothing either.
    const fs::path pipe = folder / "pipe.csv";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    auto piped = OutputFile::append(pipe);
    ASSERT_FALSE(piped.has_value());
    EXPECT_EQ(piped.error(), "not a regular file");
    char byte = 0;
    EXPECT_EQ(::read(reader, &byte, 1), 0);
    ::close(reader);
}

// A part is cut off only in the very file it was left in, and only while it still ends that file:
// a copy saved over it, another file linked at its name, or the file changed since keep every byte.
// What ends the file then tells whether the next text starts a line.
TEST(OutputFile, CutOffTakesOffOnlyThePartItselfInItsOwnFile) {
    TempFolder folder("tarmel_files");
    const fs::path path = folder / "series.csv";
    const fs::path other = folder / "other.csv";
    using tarmel::platform::WrittenPart;
    struct Case {
        const char* name;
        // What happens to the file, or to what is known of the part, after the part was left.
        std::function<void(WrittenPart& part)> change;
        bool at_line_start;  // after the cut, or after none
        const char* after;   // once "row\n" is appended
    };
    const Case cases[] = {
        {"nothing: the part is cut off", [](WrittenPart&) {}, true, "head\nrow\n"},
        {"a copy saved over it",
         [&](WrittenPart&) {
             std::ofstream(other) << "note\nhead\npart";
             fs::rename(other, path);
         },
         false, "note\nhead\npartrow\n"},
        {"another file linked at its name",
         [&](WrittenPart&) {
             std::ofstream(other) << "mine\npart";
             fs::remove(path);
             fs::create_hard_link(other, path);
         },
         false, "mine\npartrow\n"},
        {"a part of the same inode on another device", [](WrittenPart& part) { ++part.device; },
         false, "head\npartrow\n"},
        {"grown since", [&](WrittenPart&) { std::ofstream(path, std::ios::app) << "+more\n"; },
         true, "head\npart+more\nrow\n"},
        {"cut short since", [&](WrittenPart&) { fs::resize_file(path, 2); }, false, "herow\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(path);
        fs::remove(other);
        std::ofstream(path) << "head\npart";
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        WrittenPart part{static_cast<std::uint64_t>(info.st_dev),
                         static_cast<std::uint64_t>(info.st_ino), 5, 9};
        c.change(part);
        auto file = OutputFile::append(path);
        ASSERT_TRUE(file.has_value()) << file.error();
        ASSERT_TRUE(file->cut_off(part).has_value());
        const auto at_line_start = file->at_line_start();
        ASSERT_TRUE(at_line_start.has_value()) << at_line_start.error();
        EXPECT_EQ(*at_line_start, c.at_line_start);
        ASSERT_TRUE(file->write("row\n").has_value());
        ASSERT_TRUE(file->finish().has_value());
        EXPECT_EQ(read_text(path), c.after);
        if (fs::exists(other)) {
            EXPECT_EQ(read_text(other), c.after) << "the linked file is the same file";
        }
    }
    // What is taken back after a cut ends at the cut.
    std::ofstream(path, std::ios::trunc) << "head\npart";
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    auto file = OutputFile::append(path);
    ASSERT_TRUE(file.has_value()) << file.error();
    ASSERT_TRUE(file->cut_off({static_cast<std::uint64_t>(info.st_dev),
                               static_cast<std::uint64_t>(info.st_ino), 5, 9})
                    .has_value());
    ASSERT_TRUE(file->write("row\n").has_value());
    ASSERT_TRUE(file->finish().has_value());
    ASSERT_TRUE(file->discard().has_value());
    EXPECT_EQ(read_text(path), "head\n");
}

TEST(ReplaceFile, ReplacesWholeAndLeavesNothingBehind) {
    TempFolder folder("tarmel_files");
    const fs::path path = folder / "app.json";
    std::ofstream(path) << "old content that is longer";
    auto replaced = tarmel::platform::replace_file(path, "new");
    ASSERT_TRUE(replaced.has_value()) << replaced.error();
    EXPECT_EQ(read_text(path), "new");
    EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"app.json"});

    // A folder in the way is no file to replace: it stays, and nothing is made beside it.
    fs::create_directory(folder / "taken");
    std::ofstream(folder / "taken" / "inside") << "x";
    auto refused = tarmel::platform::replace_file(folder / "taken", "new");
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "open: not a regular file");
    EXPECT_EQ(entries(folder.path()).size(), 2u);
    EXPECT_TRUE(fs::is_directory(folder / "taken"));

    auto nowhere = tarmel::platform::replace_file(folder / "missing" / "app.json", "new");
    ASSERT_FALSE(nowhere.has_value());
    EXPECT_EQ(nowhere.error(), "create: No such file or directory");
}

// What stands at the path that is written, "conf/app.json": nothing, a plain file, or a link to
// "dots/app.json" (a set-up kept in a folder of dot-files).
enum class Entry { Missing, File, LinkToFile, DanglingLink };

struct ReplaceCase {
    const char* name;
    Entry entry;
    fs::perms mode = fs::perms::none;    // of the file, or of the link's target
    bool folder_writable = true;         // "conf"
    bool target_folder_writable = true;  // "dots"
    const char* error_step = nullptr;    // the write fails at this step; none: it succeeds
};

constexpr auto kUsualMode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::others_read;  // under umask 022
constexpr auto kReadOnlyFolder = fs::perms::owner_read | fs::perms::owner_exec |
                                 fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec;

class Umask {
  public:
    explicit Umask(mode_t mask) : saved_(::umask(mask)) {}
    ~Umask() { ::umask(saved_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

  private:
    mode_t saved_;
};

bool is_link(Entry entry) {
    return entry == Entry::LinkToFile || entry == Entry::DanglingLink;
}

bool has_file(Entry entry) {
    return entry == Entry::File || entry == Entry::LinkToFile;
}

// The file the write is meant for.
fs::path meant_file(const TempFolder& tmp, const ReplaceCase& c) {
    return tmp / (is_link(c.entry) ? "dots" : "conf") / "app.json";
}

void set_up(const TempFolder& tmp, const ReplaceCase& c) {
    fs::create_directory(tmp / "conf");
    fs::create_directory(tmp / "dots");
    if (is_link(c.entry)) {
        fs::create_symlink("../dots/app.json", tmp / "conf" / "app.json");
    }
    if (has_file(c.entry)) {
        std::ofstream(meant_file(tmp, c)) << "old content that is longer";
        fs::permissions(meant_file(tmp, c), c.mode);
    }
    if (!c.folder_writable) {
        fs::permissions(tmp / "conf", kReadOnlyFolder);
    }
    if (!c.target_folder_writable) {
        fs::permissions(tmp / "dots", kReadOnlyFolder);
    }
}

// The write's outcome ("" for success, else the error) against the case: the file meant holds
// the new content with its mode kept, or the old one untouched; a link stays a link; no
// temporary file is left in either folder.
void check(const TempFolder& tmp, const ReplaceCase& c, const std::string& outcome) {
    const fs::path file = meant_file(tmp, c);
    if (c.error_step == nullptr) {
        EXPECT_EQ(outcome, "");
        EXPECT_EQ(read_text(file), "new");
        EXPECT_EQ(fs::status(file).permissions(), has_file(c.entry) ? c.mode : kUsualMode);
    } else {
        EXPECT_TRUE(outcome.starts_with(std::string(c.error_step) + ": ")) << outcome;
        EXPECT_EQ(fs::exists(file), has_file(c.entry));
        if (has_file(c.entry)) {
            EXPECT_EQ(read_text(file), "old content that is longer");
            EXPECT_EQ(fs::status(file).permissions(), c.mode);
        }
    }
    if (is_link(c.entry)) {
        const fs::path link = tmp / "conf" / "app.json";
        ASSERT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), "../dots/app.json");
    }
    const std::vector<std::string> just_the_file = {"app.json"};
    const bool conf_has_entry = is_link(c.entry) || fs::exists(file);
    EXPECT_EQ(entries(tmp / "conf"), conf_has_entry ? just_the_file : std::vector<std::string>{});
    const bool dots_has_file = is_link(c.entry) && fs::exists(file);
    EXPECT_EQ(entries(tmp / "dots"), dots_has_file ? just_the_file : std::vector<std::string>{});
}

std::string replace_and_tell(const fs::path& path) {
    auto replaced = tarmel::platform::replace_file(path, "new");
    return replaced ? std::string() : replaced.error();
}

TEST(ReplaceFile, WritesTheUsersFileWhereItLivesAndLeavesAReadOnlyOneAlone) {
    using fs::perms;
    const ReplaceCase cases[] = {
        {"a new file gets the usual permissions", Entry::Missing},
        {"a private file stays private", Entry::File, perms::owner_read | perms::owner_write},
        {"a group's file stays the group's", Entry::File,
         perms::owner_read | perms::owner_write | perms::group_read | perms::group_write},
        // Even for a user whom the permission bits do not stop.
        {"a file without write permission is left alone", Entry::File,
         perms::owner_read | perms::group_read | perms::others_read, true, true, "read-only"},
        {"a link is written through to its target", Entry::LinkToFile,
         perms::owner_read | perms::owner_write | perms::group_read},
        {"a dangling link gets its target created", Entry::DanglingLink},
        {"a link to a file without write permission leaves it alone", Entry::LinkToFile,
         perms::owner_read, true, true, "read-only"},
    };
    const Umask mask(022);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp("tarmel_files");
        set_up(tmp, c);
        check(tmp, c, replace_and_tell(tmp / "conf" / "app.json"));
    }
}

// Runs `work` as an ordinary user, for whom permission bits count as they do for the program's
// users (they do not for root, as which CI runs the tests): as root, in a child process that has
// given up its privileges, with `folder` handed over to that user first. No value when no
// ordinary user can be had.
std::optional<std::string> as_ordinary_user(const fs::path& folder,
                                            const std::function<std::string()>& work) {
    if (::geteuid() != 0) {
        return work();
    }
    constexpr uid_t kNobody = 65534;
    EXPECT_EQ(::lchown(folder.c_str(), kNobody, kNobody), 0);
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        EXPECT_EQ(::lchown(e.path().c_str(), kNobody, kNobody), 0) << e.path();
    }
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) {
        ADD_FAILURE() << "pipe";
        return std::nullopt;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_fds[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
            ::_exit(77);
        }
        const std::string outcome = work();
        const bool sent = ::write(pipe_fds[1], outcome.data(), outcome.size()) ==
                          static_cast<ssize_t>(outcome.size());
        ::_exit(sent ? 0 : 1);
    }
    ::close(pipe_fds[1]);
    std::string outcome;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) {
        outcome.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
        return std::nullopt;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    return outcome;
}

TEST(ReplaceFile, FolderThatTakesNoNewFileGetsItsFileWrittenInPlace) {
    using fs::perms;
    const ReplaceCase cases[] = {
        {"a writable file in a read-only folder is written in place", Entry::File, kUsualMode,
         false},
        {"a link into a read-only folder has its target written in place", Entry::LinkToFile,
         perms::owner_read | perms::owner_write, true, false},
        {"a read-only file in a read-only folder is left alone", Entry::File, perms::owner_read,
         false, true, "read-only"},
        {"a file its owner may not write is left alone", Entry::File,
         perms::owner_read | perms::group_read | perms::group_write, true, true, "read-only"},
        {"no file is made where none may be", Entry::Missing, perms::none, false, true, "open"},
    };
    const Umask mask(022);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp("tarmel_files");
        set_up(tmp, c);
        const fs::path path = tmp / "conf" / "app.json";
        auto outcome = as_ordinary_user(tmp.path(), [&] { return replace_and_tell(path); });
        if (!outcome) {
            GTEST_SKIP() << "running as root, and no ordinary user to run as";
        }
        check(tmp, c, *outcome);
    }
}

// Only a regular file is replaced: a named pipe, at the path or at the end of a link, stays what it
// is, whether the file would have been replaced by a rename or written in place.
TEST(ReplaceFile, LeavesAnythingButARegularFileAlone) {
    struct Case {
        const char* name;
        bool link;
        bool folders_writable;
    };
    const Case cases[] = {
        {"a named pipe", false, true},
        {"a link to a named pipe", true, true},
        {"a named pipe in a folder that takes no new file", false, false},
        {"a link to a named pipe in a folder that takes no new file", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp("tarmel_files");
        fs::create_directory(tmp / "conf");
        fs::create_directory(tmp / "dots");
        const fs::path pipe = tmp / (c.link ? "dots" : "conf") / "app.json";
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        if (c.link) {
            fs::create_symlink("../dots/app.json", tmp / "conf" / "app.json");
        }
        const fs::path path = tmp / "conf" / "app.json";
        std::optional<std::string> outcome;
        if (c.folders_writable) {
            outcome = replace_and_tell(path);
        } else {
            fs::permissions(tmp / "conf", kReadOnlyFolder);
            fs::permissions(tmp / "dots", kReadOnlyFolder);
            outcome = as_ordinary_user(tmp.path(), [&] { return replace_and_tell(path); });
            if (!outcome) {
                GTEST_SKIP() << "running as root, and no ordinary user to run as";
            }
        }
        EXPECT_EQ(*outcome, "open: not a regular file");
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));
        EXPECT_EQ(fs::is_symlink(path), c.link);
        EXPECT_EQ(entries(tmp / "conf"), std::vector<std::string>{"app.json"});
        EXPECT_EQ(entries(tmp / "dots"),
                  c.link ? std::vector<std::string>{"app.json"} : std::vector<std::string>{});
    }
}

TEST(ReadFile, WholeContentOfASmallRegularFileOnly) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;  // puts something at the path
        std::optional<std::string> content;         // none: refused
        std::string error = "";                     // how the refusal ends
    };
    const std::string small("a\0b\r\n", 5);
    auto file_of = [](std::string content) {
        return
            [content](const fs::path& path) { std::ofstream(path, std::ios::binary) << content; };
    };
    const Case cases[] = {
        {"a file", file_of(small), small},
        {"a file of the largest size", file_of(std::string(20000, 'x')), std::string(20000, 'x')},
        {"a file one byte larger", file_of(std::string(20001, 'x')), std::nullopt,
         " is larger than 20000 bytes"},
        {"a missing file", [](const fs::path&) {}, std::nullopt, ": No such file or directory"},
        {"a folder", [](const fs::path& path) { fs::create_directory(path); }, std::nullopt,
         ": Is a directory"},
        // Opened, it would wait for a writer for ever.
        {"a named pipe", [](const fs::path& path) { EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         std::nullopt, ": not a regular file"},
        // Read, it would never end.
        {"a link to an endless device",
         [](const fs::path& path) { fs::create_symlink("/dev/zero", path); }, std::nullopt,
         ": not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder("tarmel_files");
        const fs::path path = folder / "app.json";
        c.make(path);
        auto text = tarmel::platform::read_file(path, 20000);
        ASSERT_EQ(text.has_value(), c.content.has_value()) << (text ? *text : text.error());
        if (text) {
            EXPECT_EQ(*text, *c.content);
        } else {
            // Every refusal names the path.
            EXPECT_NE(text.error().find(path.string()), std::string::npos) << text.error();
            EXPECT_TRUE(text.error().ends_with(c.error)) << text.error();
        }
    }
}

// The data-file reader's tests go through every kind of path; here only what the model relies
// on: the refusal text it chooses, and reading to the end.
TEST(InputFile, OpensRegularFilesOnlyAndReadsToTheEnd) {
    TempFolder folder("tarmel_files");
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(InputFile::open_regular(folder / "pipe", "not regular").error(), "not regular");
    EXPECT_EQ(InputFile::open_regular(folder.path(), "not regular").error(), "Is a directory");

    std::ofstream(folder / "data.csv") << "0123456789";
    auto file = InputFile::open_regular(folder / "data.csv", "not regular");
    ASSERT_TRUE(file.has_value()) << file.error();
    std::vector<char> buffer(4);
    std::string read;
    for (;;) {
        auto got = file->read(buffer);
        ASSERT_TRUE(got.has_value()) << got.error();
        if (*got == 0) {
            break;
        }
        read.append(buffer.data(), *got);
    }
    EXPECT_EQ(read, "0123456789");
}

}  // namespace
