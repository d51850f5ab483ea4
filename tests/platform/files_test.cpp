#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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
