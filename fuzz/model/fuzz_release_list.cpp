// Feeds arbitrary bytes to the release-list reader and runs what the update check does with an
// accepted list: the log text and the choice of entry.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/release_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto list = tarmel::parse_update_list(text);
    if (!list) {
        return 0;
    }
    auto shown = tarmel::debug_string(*list);
    if (shown.empty()) {
        __builtin_trap();
    }
    auto chosen = tarmel::select_update(*list);
    if (chosen && (chosen->project_name != tarmel::PRODUCT_NAME ||
                   chosen->latest_version == tarmel::APP_VERSION)) {
        __builtin_trap();
    }
    return 0;
}
