#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "platform/folders.h"

namespace {

namespace fs = std::filesystem;
using tarmel::platform::Environment;

struct TempDir {
    fs::path path;
    TempDir() {
        std::string templ = (fs::temp_directory_path() / "tarmel_dirs_XXXXXX").string();
        path = ::mkdtemp(templ.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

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

// A home directory described by a temporary folder: which folders exist and what user-dirs says.
class DocumentsFolder : public ::testing::Test {
  protected:
    TempDir tmp;
    fs::path home = tmp.path / "home";
    void SetUp() override { fs::create_directories(home); }
    void user_dirs(const fs::path& config, const std::string& text) {
        fs::create_directories(config);
        std::ofstream(config / "user-dirs.dirs") << text;
    }
};

TEST_F(DocumentsFolder, FollowsUserDirsThenFallsBackToHomeDocuments) {
    fs::create_directories(home / "Dokumente");
    user_dirs(home / ".config", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    auto env = env_of({{"HOME", home.string()}});
    EXPECT_EQ(tarmel::platform::documents_folder(env), home / "Dokumente");

    // XDG_CONFIG_HOME replaces ~/.config.
    fs::path config = tmp.path / "cfg";
    fs::create_directories(tmp.path / "elsewhere");
    user_dirs(config, "XDG_DOCUMENTS_DIR=\"" + (tmp.path / "elsewhere").string() + "\"\n");
    EXPECT_EQ(tarmel::platform::documents_folder(
                  env_of({{"HOME", home.string()}, {"XDG_CONFIG_HOME", config.string()}})),
              tmp.path / "elsewhere");

    // A named folder that does not exist gives way to ~/Documents, and then to nothing.
    user_dirs(home / ".config", "XDG_DOCUMENTS_DIR=\"$HOME/Gone\"\n");
    EXPECT_EQ(tarmel::platform::documents_folder(env), std::nullopt);
    fs::create_directories(home / "Documents");
    EXPECT_EQ(tarmel::platform::documents_folder(env), home / "Documents");
}

TEST_F(DocumentsFolder, AbsentWithoutHomeOrFolder) {
    EXPECT_EQ(tarmel::platform::documents_folder(env_of({})), std::nullopt);
    EXPECT_EQ(tarmel::platform::documents_folder(env_of({{"HOME", home.string()}})), std::nullopt);
    // A relative home is not a place to put files.
    fs::create_directories(home / "Documents");
    EXPECT_EQ(tarmel::platform::documents_folder(env_of({{"HOME", "home"}})), std::nullopt);
    EXPECT_EQ(tarmel::platform::documents_folder(env_of({{"HOME", home.string()}})),
              home / "Documents");
}

TEST(Folders, AppDataFolder) {
    struct Case {
        std::map<std::string, std::string> vars;
        std::optional<fs::path> expected;
    };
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
