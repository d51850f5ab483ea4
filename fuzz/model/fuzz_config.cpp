// Feeds arbitrary bytes to the configuration reader; whatever it accepts must survive a write and
// a second read unchanged, and its date text must not upset the date reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto config = tarmel::parse_config(text);
    static_cast<void>(tarmel::parse_rfc3339(text));
    if (!config) {
        return 0;
    }
    static_cast<void>(tarmel::parse_rfc3339(config->last_successful_check));
    auto written = tarmel::serialize_config(*config);
    if (!written) {
        __builtin_trap();  // everything the reader accepts is valid UTF-8 and can be written
    }
    auto again = tarmel::parse_config(*written);
    if (!again || !(*again == *config)) {
        __builtin_trap();
    }
    return 0;
}
