#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "file_size_limit.h"
#include "temp_folder.h"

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
    ASSERT_TRUE(file.has_value()) << file.error();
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
    auto full = OutputFile::append("/dev/full");
    ASSERT_TRUE(full.has_value()) << full.error();
    ASSERT_TRUE(full->write("short").has_value());
    auto finished = full->finish();
    ASSERT_FALSE(finished.has_value());
    EXPECT_EQ(finished.error(), "No space left on device");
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
        ASSERT_TRUE(created.has_value()) << created.error();
        ASSERT_TRUE(created->write(row).has_value());
        if (finish) {
            ASSERT_TRUE(created->finish().has_value());
        }
        ASSERT_TRUE(created->discard().has_value());
        EXPECT_FALSE(fs::exists(folder / "new.csv")) << finish;
    }

    // A file put in its place since is someone else's and stays.
    auto moved = OutputFile::create(folder / "moved.csv");
    ASSERT_TRUE(moved.has_value()) << moved.error();
    ASSERT_TRUE(moved->finish().has_value());
    fs::rename(folder / "moved.csv", folder / "elsewhere.csv");
    std::ofstream(folder / "moved.csv") << "other";
    ASSERT_TRUE(moved->discard().has_value());
    EXPECT_EQ(read_text(folder / "moved.csv"), "other");
    EXPECT_TRUE(fs::exists(folder / "elsewhere.csv"));

    // A device has nothing to cut back.
    auto full = OutputFile::append("/dev/full");
    ASSERT_TRUE(full.has_value()) << full.error();
    ASSERT_TRUE(full->write(row).has_value());
    ASSERT_FALSE(full->finish().has_value());
    EXPECT_TRUE(full->discard().has_value());
}

TEST(ReplaceFile, ReplacesWholeWithUsualPermissionsAndLeavesNothingBehind) {
    TempFolder folder("tarmel_files");
    const fs::path path = folder / "app.json";
    std::ofstream(path) << "old content that is longer";
    const mode_t mask = ::umask(022);
    auto replaced = tarmel::platform::replace_file(path, "new");
    ::umask(mask);
    ASSERT_TRUE(replaced.has_value()) << replaced.error();
    EXPECT_EQ(read_text(path), "new");
    EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"app.json"});
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                  fs::perms::group_read | fs::perms::others_read);

    // A folder in the way: the rename fails, the temporary file goes, the folder stays.
    fs::create_directory(folder / "taken");
    std::ofstream(folder / "taken" / "inside") << "x";
    auto refused = tarmel::platform::replace_file(folder / "taken", "new");
    ASSERT_FALSE(refused.has_value());
    EXPECT_TRUE(refused.error().starts_with("rename: ")) << refused.error();
    EXPECT_EQ(entries(folder.path()).size(), 2u);
    EXPECT_TRUE(fs::is_directory(folder / "taken"));

    auto nowhere = tarmel::platform::replace_file(folder / "missing" / "app.json", "new");
    ASSERT_FALSE(nowhere.has_value());
    EXPECT_EQ(nowhere.error(), "create: No such file or directory");
}

TEST(ReadFile, WholeContentOrWhichPathFailed) {
    TempFolder folder("tarmel_files");
    std::ofstream(folder / "app.json", std::ios::binary) << std::string("a\0b\r\n", 5);
    auto text = tarmel::platform::read_file(folder / "app.json");
    ASSERT_TRUE(text.has_value()) << text.error();
    EXPECT_EQ(*text, std::string("a\0b\r\n", 5));
    const fs::path missing = folder / "missing.json";
    EXPECT_EQ(tarmel::platform::read_file(missing).error(), "cannot open " + missing.string());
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
