/*
 * Checks how the user's Documents folder and the application's data folder are chosen from
 * environment variables, a user-dirs.dirs file and the folders present on disk. The tests are
 * tables of cases run in a loop. Those for the entry parser and the data folder only pass values
 * in and compare the result, while the DocumentsFolder tests first build a home in a temporary
 * folder and then describe it through a made-up environment. An empty optional means that no
 * folder could be determined.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/folders.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using tarmel::platform::Environment;

// The returned function holds its own copy of the map, so it stays valid after the argument is
// gone. A name that is absent gives nullopt while one set to "" gives an empty string, so the
// cases can tell unset from empty.
Environment env_of(std::map<std::string, std::string> vars) {
    return [vars](std::string_view name) -> std::optional<std::string> {
        auto it = vars.find(std::string(name));
        if (it == vars.end()) {
            return std::nullopt;
        }
        return it->second;
    };
}

TEST(Folders, DocumentsEntryOfUserDirsFile) {
    struct Case {
        const char* text;
        std::optional<fs::path> expected;
    };
    // "$HOME" counts only as a whole path component, so "$HOMER/x" is refused, as are relative,
    // unquoted, unterminated and commented-out values. Escaped quotes lose their backslash.
    // "$HOME/" must lose its slash: fs::path compares "/home/ann/" and "/home/ann" as different.
    const Case cases[] = {
        {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", "/home/ann/Dokumente"},
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"/data/docs\"\n",
         "/data/docs"},
        {"  XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"", "/home/ann/My \"Docs\""},
        {"XDG_DOCUMENTS_DIR=\"$HOME\"", "/home/ann"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/\"", "/home/ann"},
        {"XDG_DOCUMENTS_DIR=\"docs\"", std::nullopt},
        {"XDG_DOCUMENTS_DIR=$HOME/Documents", std::nullopt},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Documents", std::nullopt},
        {"XDG_DOCUMENTS_DIR=\"$HOMER/x\"", std::nullopt},
        {"# XDG_DOCUMENTS_DIR=\"$HOME/Documents\"", std::nullopt},
        {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tarmel::platform::documents_entry(c.text, "/home/ann"), c.expected);
    }
}

// Which folder is the Documents folder, for a home described by a temporary folder: the folders
// that exist below it, what user-dirs.dirs says, and the environment. "$TMP" in a value stands
// for that temporary folder.
TEST(DocumentsFolder, FollowsTheXdgUserDirsRule) {
    struct Case {
        const char* what;
        std::vector<const char*> folders;                  // created below the temporary folder
        // nullopt writes no file at all.
        std::optional<const char*> user_dirs;              // home/.config/user-dirs.dirs
        std::optional<const char*> config_home_user_dirs;  // cfg/user-dirs.dirs
        std::map<std::string, std::string> env;
        std::optional<const char*> expected;
        const char* plain_file = nullptr;  // created below the temporary folder
    };
    // The expected order is the named folder if it exists, then ~/Documents if it is a folder,
    // then the home if it exists, then nothing. The first case creates both candidates, so the
    // fallback cannot pass for the named folder. In the second, reading ~/.config by mistake would
    // lead to the missing Gone and so to the home, not to elsewhere.
    const Case cases[] = {
        {"the named folder",
         {"home/Dokumente", "home/Documents"},
         "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
         std::nullopt,
         {{"HOME", "$TMP/home"}},
         "$TMP/home/Dokumente"},
        {"XDG_CONFIG_HOME replaces ~/.config",
         {"home", "elsewhere"},
         "XDG_DOCUMENTS_DIR=\"$HOME/Gone\"\n",
         "XDG_DOCUMENTS_DIR=\"$TMP/elsewhere\"\n",
         {{"HOME", "$TMP/home"}, {"XDG_CONFIG_HOME", "$TMP/cfg"}},
         "$TMP/elsewhere"},
        {"a named folder that is missing gives way to ~/Documents",
         {"home/Documents"},
         "XDG_DOCUMENTS_DIR=\"$HOME/Gone\"\n",
         std::nullopt,
         {{"HOME", "$TMP/home"}},
         "$TMP/home/Documents"},
        {"no user-dirs file",
         {"home/Documents"},
         std::nullopt,
         std::nullopt,
         {{"HOME", "$TMP/home"}},
         "$TMP/home/Documents"},
        {"a fresh account: the home itself",
         {"home"},
         std::nullopt,
         std::nullopt,
         {{"HOME", "$TMP/home"}},
         "$TMP/home"},
        {"a missing named folder and no ~/Documents: the home",
         {"home"},
         "XDG_DOCUMENTS_DIR=\"$HOME/Gone\"\n",
         std::nullopt,
         {{"HOME", "$TMP/home"}},
         "$TMP/home"},
        {"~/Documents that is a file: the home",
         {"home"},
         std::nullopt,
         std::nullopt,
         {{"HOME", "$TMP/home"}},
         "$TMP/home",
         "home/Documents"},
        {"a home that does not exist",
         {},
         std::nullopt,
         std::nullopt,
         {{"HOME", "$TMP/home"}},
         std::nullopt},
        {"no home", {"home/Documents"}, std::nullopt, std::nullopt, {}, std::nullopt},
        {"a relative home is not a place to put files",
         {"home/Documents"},
         std::nullopt,
         std::nullopt,
         {{"HOME", "home"}},
         std::nullopt},
        {"without a home, an absolute entry still counts",
         {"elsewhere"},
         std::nullopt,
         "XDG_DOCUMENTS_DIR=\"$TMP/elsewhere\"\n",
         {{"XDG_CONFIG_HOME", "$TMP/cfg"}},
         "$TMP/elsewhere"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tarmel::testing::TempFolder tmp("tarmel_dirs");
        auto expand = [&](std::string text) {
            // The search starts over after each replacement, so it ends only because the temporary
            // path holds no "$TMP" itself. "$HOME" is left alone for the tested code to expand.
            for (auto at = text.find("$TMP"); at != std::string::npos; at = text.find("$TMP")) {
                text.replace(at, 4, tmp.path().string());
            }
            return text;
        };
        for (const char* folder : c.folders) {
            fs::create_directories(tmp.path() / folder);
        }
        // Comes after the folders because opening a stream does not create the parent folder.
        if (c.plain_file != nullptr) {
            std::ofstream(tmp.path() / c.plain_file) << "x";
        }
        auto write_user_dirs = [&](const fs::path& config, const char* text) {
            fs::create_directories(config);
            // The unnamed stream is closed at the end of this statement, so the text is on disk
            // before the lookup reads it.
            std::ofstream(config / "user-dirs.dirs") << expand(text);
        };
        if (c.user_dirs) {
            write_user_dirs(tmp.path() / "home" / ".config", *c.user_dirs);
        }
        if (c.config_home_user_dirs) {
            write_user_dirs(tmp.path() / "cfg", *c.config_home_user_dirs);
        }
        std::map<std::string, std::string> env;
        for (const auto& [name, value] : c.env) {
            env[name] = expand(value);
        }
        // Stays empty when the case expects no folder; the comparison below is between two
        // optionals.
        std::optional<fs::path> expected;
        if (c.expected) {
            expected = expand(*c.expected);
        }
        EXPECT_EQ(tarmel::platform::documents_folder(env_of(env)), expected);
    }
}

// A user-dirs.dirs that is no small file counts as missing rather than holding up the start.
TEST(DocumentsFolder, UserDirsThatIsNoSmallFileCountsAsMissing) {
    struct Case {
        const char* name;
        // Creates the odd object at the path where user-dirs.dirs is looked for.
        std::function<void(const fs::path&)> make;
    };
    const std::string entry = "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    // One byte over the limit: the 36 bytes of the entry, one "#" and kMaxUserDirsSize - 36 blanks
    // make kMaxUserDirsSize + 1. The valid entry comes first, so reading just the beginning of the
    // file would wrongly yield Dokumente.
    const std::string padded =
        entry + "#" + std::string(tarmel::platform::kMaxUserDirsSize - entry.size(), ' ');
    // Opening a pipe for reading normally blocks until a writer comes, and /dev/zero never reaches
    // an end, so a careless read would hang the test rather than fail it.
    const Case cases[] = {
        {"a named pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"a link to an endless device",
         [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"a file larger than any such file",
         [&](const fs::path& p) { std::ofstream(p, std::ios::binary) << padded; }},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tarmel::testing::TempFolder home("tarmel_dirs");
        // Both folders exist, so the result shows which way was taken: Dokumente if the entry was
        // used, Documents if the file was passed over.
        fs::create_directories(home / "Dokumente");
        fs::create_directories(home / "Documents");
        fs::create_directories(home / ".config");
        c.make(home / ".config" / "user-dirs.dirs");
        EXPECT_EQ(tarmel::platform::documents_folder(env_of({{"HOME", home.path().string()}})),
                  home / "Documents");
    }
}

TEST(Folders, AppDataFolder) {
    struct Case {
        std::map<std::string, std::string> vars;
        std::optional<fs::path> expected;
    };
    // An absolute XDG_DATA_HOME wins and needs no HOME. A relative or empty one is ignored in
    // favour of .local/share below HOME, and an empty HOME counts as none.
    const Case cases[] = {
        {{{"HOME", "/home/ann"}}, "/home/ann/.local/share"},
        {{{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "/srv/data"}}, "/srv/data"},
        {{{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "relative/data"}}, "/home/ann/.local/share"},
        {{{"HOME", "/home/ann"}, {"XDG_DATA_HOME", ""}}, "/home/ann/.local/share"},
        {{{"XDG_DATA_HOME", "/srv/data"}}, "/srv/data"},
        {{}, std::nullopt},
        {{{"HOME", ""}}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tarmel::platform::app_data_folder(env_of(c.vars)), c.expected);
    }
}

}  // namespace
