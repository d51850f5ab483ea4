// Arbitrary text as the desktop's user-dirs.dirs file. The documents entry read from it is an
// absolute path or nothing, and the Documents folder chosen with it, for a home of its own that
// exists, is always an existing folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/folders.h"
#include "temp_folder.h"

namespace {

using fuzz::check;

namespace fs = std::filesystem;

const fs::path& home() {
    static const fs::path path = [] {
        static const tarmel::testing::TempFolder folder("fuzz_user_dirs");
        fs::create_directories(folder / ".config");
        return folder.path();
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
