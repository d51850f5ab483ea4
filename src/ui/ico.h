#pragma once

// Reads the first image of an ICO file (our window icon) into 8-bit RGBA.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace tarmel::ui {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4, rows top-down
};

// Decodes directory entry 0: a 32-bit or 24-bit bottom-up DIB (with its AND mask) or an
// embedded PNG. Every size and offset is checked against the buffer; bad input gives an error.
std::expected<RgbaImage, std::string> decode_ico(std::span<const std::uint8_t> bytes);

// Decodes a PNG (or any format stb_image reads) into RGBA.
std::expected<RgbaImage, std::string> decode_png(std::span<const std::uint8_t> bytes);

}  // namespace tarmel::ui
