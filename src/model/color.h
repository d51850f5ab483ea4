#pragma once

#include <cstdint>

namespace tarmel {

// 8 bits per channel; every fixed colour of the program is opaque.
struct Rgba {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;

    friend bool operator==(const Rgba&, const Rgba&) = default;
};

}  // namespace tarmel
