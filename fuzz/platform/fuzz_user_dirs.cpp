// Arbitrary text as the desktop's user-dirs.dirs file. The documents entry read from it is an
// absolute path or nothing, and the Documents folder chosen with it, for a home of its own that
// exists, is always an existing folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "platform/folders.h"

namespace {

namespace fs = std::filesystem;

void check(bool ok) {
    if (!ok) {
        __builtin_trap();
    }
}

const fs::path& home() {
    static const fs::path path = [] {
        std::string templ = (fs::temp_directory_path() / "fuzz_user_dirs_XXXXXX").string();
        if (::mkdtemp(templ.data()) == nullptr) {
            std::abort();
        }
        fs::create_directories(fs::path(templ) / ".config");
        return fs::path(templ);
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto entry = tarmel::platform::documents_entry(text, "/home/ann");
    check(!entry || entry->is_absolute());

    {
        std::ofstream file(home() / ".config" / "user-dirs.dirs",
                           std::ios::binary | std::ios::trunc);
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    const tarmel::platform::Environment env =
        [](std::string_view name) -> std::optional<std::string> {
        if (name == "HOME") {
            return home().string();
        }
        return std::nullopt;
    };
    const auto folder = tarmel::platform::documents_folder(env);
    std::error_code ec;
    check(folder && fs::is_directory(*folder, ec));
    return 0;
}
