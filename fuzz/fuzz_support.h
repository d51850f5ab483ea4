#pragma once

// Small helpers shared by the fuzz targets.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace fuzz {

// A broken property is a finding: stop at once so that libFuzzer keeps the input.
inline void check(bool ok) {
    if (!ok) {
        __builtin_trap();
    }
}

// A fresh folder of this process under the temporary folder, for targets that need files.
inline std::filesystem::path make_temp_folder(std::string_view prefix) {
    std::string templ =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "_XXXXXX")).string();
    if (::mkdtemp(templ.data()) == nullptr) {
        std::abort();
    }
    return templ;
}

}  // namespace fuzz
