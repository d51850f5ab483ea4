// Arbitrary text through the strict metadata reader. Whatever it accepts must be written again
// and read back to the same record (the writer leaves out `Wavelength`).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "model/metadata.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto metadata = tarmel::metadata_from_str(text);
    if (!metadata) {
        return 0;
    }
    auto json = tarmel::metadata_to_json(*metadata);
    if (!json) {
        std::abort();  // text that was read as JSON is valid UTF-8, so it must write
    }
    auto again = tarmel::metadata_from_str(*json);
    if (!again) {
        std::abort();
    }
    tarmel::Metadata expected = *metadata;
    expected.Wavelength = tarmel::default_wavelength();
    if (!(*again == expected)) {
        std::abort();
    }
    return 0;
}
