#pragma once

// Temporary folders for tests, benchmarks and fuzz targets: each one new and private (mkdtemp),
// so that parallel test processes never share a path, and removed with everything in it.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

namespace tarmel::testing {

class TempFolder {
  public:
    // A new empty folder "<prefix>_XXXXXX" under the system's temporary folder.
    explicit TempFolder(std::string_view prefix = "tarmel") {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (std::string(prefix) + "_XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();  // no test can run without its folder
        }
        path_ = pattern;
    }
    // Removes the folder and its content, read-only folders within it included.
    ~TempFolder() {
        namespace fs = std::filesystem;
        std::error_code ignored;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(path_, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
            }
        }
        fs::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return path_ / name;
    }

  private:
    std::filesystem::path path_;
};

// One folder for the whole process, for helpers that hand out paths without owning a folder;
// removed when the process ends.
inline const TempFolder& process_temp_folder() {
    static const TempFolder folder("tarmel_process");
    return folder;
}

// The whole content of a file; empty when it cannot be read.
inline std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace tarmel::testing
