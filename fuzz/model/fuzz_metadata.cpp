// Arbitrary text through the strict metadata reader. Whatever it accepts must be written again
// as one line for any reader, with no control character left raw, and read back to the same
// record (the writer leaves out `Wavelength`).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "model/metadata.h"

namespace {

// Whether valid UTF-8 holds a C0 control, DEL, a C1 control (U+0080 to U+009F) or the line or
// paragraph separator (U+2028, U+2029), judged from the bytes alone.
bool has_raw_control(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const auto next = [&](std::size_t n) {
            return i + n < text.size() ? static_cast<unsigned char>(text[i + n]) : 0;
        };
        if (byte < 0x20 || byte == 0x7f || (byte == 0xc2 && next(1) >= 0x80 && next(1) <= 0x9f) ||
            (byte == 0xe2 && next(1) == 0x80 && (next(2) == 0xa8 || next(2) == 0xa9))) {
            return true;
        }
    }
    return false;
}

}  // namespace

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
    if (has_raw_control(*json)) {
        std::abort();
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
