// Arbitrary bytes through the ICO decoder (directory, bitmap and embedded PNG entries): an image
// or an error, never a read outside the buffer, and an image holds as many pixels as it says.
#include <cstddef>
#include <cstdint>
#include <span>

#include "ui/ico.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto image = tarmel::ui::decode_ico(std::span<const std::uint8_t>(data, size));
    if (image && (image->width <= 0 || image->height <= 0 ||
                  image->pixels.size() != static_cast<std::size_t>(image->width) *
                                              static_cast<std::size_t>(image->height) * 4)) {
        __builtin_trap();
    }
    return 0;
}
