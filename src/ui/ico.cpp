#include "ui/ico.h"

#include <stb_image.h>

#include <cstring>
#include <limits>
#include <optional>
#include <utility>

namespace tarmel::ui {
namespace {

std::uint32_t u16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::int32_t s32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::int32_t>(u32(b, at));
}

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr int kMaxSide = 1024;  // ICO entries are 256 at most; bigger sides are bogus

std::uint32_t u32_big_endian(std::span<const std::uint8_t> b, std::size_t at) {
    return (static_cast<std::uint32_t>(b[at]) << 24) |
           (static_cast<std::uint32_t>(b[at + 1]) << 16) |
           (static_cast<std::uint32_t>(b[at + 2]) << 8) | static_cast<std::uint32_t>(b[at + 3]);
}

// The PNG decoder sets aside room for what a PNG declares before it reads it: every pixel of the
// header's sides, and every byte of a chunk's length. So a few bytes could ask for gigabytes. An
// entry is held to the sides a bitmap entry may have, and each chunk up to the end must lie
// within the entry.
std::optional<std::string> png_refusal(std::span<const std::uint8_t> png) {
    constexpr std::uint8_t kHeader[8] = {0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    if (png.size() < 8 + 8 + 13 || std::memcmp(png.data() + 8, kHeader, 8) != 0) {
        return "ICO image: PNG header missing";
    }
    const std::uint32_t width = u32_big_endian(png, 16);
    const std::uint32_t height = u32_big_endian(png, 20);
    if (width == 0 || width > kMaxSide || height == 0 || height > kMaxSide) {
        return "ICO image: bad PNG dimensions";
    }
    // A chunk is its length and type, its data, then its CRC. The decoder acts on a chunk once it
    // has read the length and type, so every chunk whose length it can read is checked.
    constexpr std::size_t kLengthAndType = 8;
    std::size_t at = 8;
    while (png.size() - at >= kLengthAndType) {
        const std::uint32_t length = u32_big_endian(png, at);
        if (length > png.size() - at - kLengthAndType) {
            return "ICO image: PNG chunk runs past the data";
        }
        if (std::memcmp(png.data() + at + 4, "IEND", 4) == 0) {
            break;
        }
        at += kLengthAndType + length + 4;
        if (at > png.size()) {
            break;  // its CRC is cut off, and no chunk follows
        }
    }
    return std::nullopt;
}

std::expected<RgbaImage, std::string> decode_dib(std::span<const std::uint8_t> dib) {
    if (dib.size() < 40) {
        return std::unexpected("ICO image: DIB header truncated");
    }
    const std::uint32_t header_size = u32(dib, 0);
    if (header_size < 40 || header_size > dib.size()) {
        return std::unexpected("ICO image: bad DIB header size");
    }
    const std::int32_t width = s32(dib, 4);
    const std::int32_t double_height = s32(dib, 8);
    const std::uint32_t planes = u16(dib, 12);
    const std::uint32_t bpp = u16(dib, 14);
    const std::uint32_t compression = u32(dib, 16);
    if (width <= 0 || width > kMaxSide || double_height <= 0 || double_height % 2 != 0 ||
        double_height / 2 > kMaxSide) {
        return std::unexpected("ICO image: bad DIB dimensions");
    }
    if (planes != 1 || compression != 0 || (bpp != 32 && bpp != 24)) {
        return std::unexpected("ICO image: only uncompressed 24- and 32-bit DIBs are supported");
    }
    const int height = double_height / 2;
    const std::size_t bytes_per_pixel = bpp / 8;
    const std::size_t xor_stride =
        (static_cast<std::size_t>(width) * bytes_per_pixel + 3) & ~std::size_t{3};
    const std::size_t and_stride = ((static_cast<std::size_t>(width) + 31) / 32) * 4;
    const std::size_t xor_size = xor_stride * static_cast<std::size_t>(height);
    const std::size_t and_size = and_stride * static_cast<std::size_t>(height);
    if (dib.size() - header_size < xor_size) {
        return std::unexpected("ICO image: pixel data truncated");
    }
    // 32-bit icons carry alpha; their mask is optional in practice. 24-bit ones need the mask.
    const bool has_mask = dib.size() - header_size - xor_size >= and_size;
    if (bpp == 24 && !has_mask) {
        return std::unexpected("ICO image: transparency mask truncated");
    }

    RgbaImage out;
    out.width = width;
    out.height = height;
    out.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    const std::uint8_t* xor_data = dib.data() + header_size;
    const std::uint8_t* and_data = xor_data + xor_size;
    for (int y = 0; y < height; ++y) {
        const std::size_t src_row = static_cast<std::size_t>(height - 1 - y);  // bottom-up
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* s =
                xor_data + src_row * xor_stride + static_cast<std::size_t>(x) * bytes_per_pixel;
            std::uint8_t* d =
                &out.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                             static_cast<std::size_t>(x)) *
                            4];
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            if (bpp == 32) {
                d[3] = s[3];
            } else {
                const std::uint8_t mask_byte =
                    and_data[src_row * and_stride + static_cast<std::size_t>(x) / 8];
                const bool transparent = (mask_byte >> (7 - x % 8)) & 1;
                d[3] = transparent ? 0 : 255;
            }
        }
    }
    return out;
}

}  // namespace

std::expected<RgbaImage, std::string> decode_png(std::span<const std::uint8_t> bytes) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return std::unexpected("image: empty or oversized buffer");
    }
    int w = 0, h = 0, channels = 0;
    stbi_uc* data =
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (data == nullptr) {
        // stb_image leaves some refusals without a reason, and names an unknown chunk by its type,
        // which reads as empty when the type begins with a zero byte.
        const char* reason = stbi_failure_reason();
        return std::unexpected(std::string("image: ") + (reason != nullptr && *reason != '\0'
                                                             ? reason
                                                             : "not a readable image"));
    }
    RgbaImage out;
    out.width = w;
    out.height = h;
    out.pixels.assign(data, data + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    stbi_image_free(data);
    return out;
}

std::expected<RgbaImage, std::string> decode_ico(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 6) {
        return std::unexpected("ICO: header truncated");
    }
    if (u16(bytes, 0) != 0 || u16(bytes, 2) != 1) {
        return std::unexpected("ICO: not an icon file");
    }
    const std::uint32_t count = u16(bytes, 4);
    if (count == 0) {
        return std::unexpected("ICO: no images");
    }
    if (bytes.size() < 6 + 16 * static_cast<std::size_t>(count)) {
        return std::unexpected("ICO: directory truncated");
    }
    const std::uint32_t size = u32(bytes, 6 + 8);
    const std::uint32_t offset = u32(bytes, 6 + 12);
    if (offset < 6 + 16 * count || offset > bytes.size() || size > bytes.size() - offset) {
        return std::unexpected("ICO: image data outside the file");
    }
    const auto image = bytes.subspan(offset, size);
    if (image.size() >= 8 && std::memcmp(image.data(), kPngSignature, 8) == 0) {
        if (auto refusal = png_refusal(image)) {
            return std::unexpected(std::move(*refusal));
        }
        return decode_png(image);
    }
    return decode_dib(image);
}

}  // namespace tarmel::ui
