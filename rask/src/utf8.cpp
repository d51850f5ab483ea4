/*
 * Checks that bytes are well-formed UTF-8 and strips Unicode white space from both ends of a text.
 * Both operations take a character's length from its lead byte; trimming also decodes the
 * character to classify it. Decoding checks nothing itself, so its callers must first make sure
 * that the whole sequence lies inside the text.
 */
#include "utf8.h"

#include <fmt/format.h>

#include <cstdint>

namespace rask::utf8 {
namespace {

// Length of the sequence led by `lead`, 0 when it cannot start one.
int sequence_length(std::uint8_t lead) {
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    // Reached by continuation bytes, by 0xC0 and 0xC1, which could only start overlong forms, and
    // by leads above 0xF4.
    return 0;
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

char32_t decode(std::string_view s, std::size_t i, int len) {
    // The cast to unsigned keeps bytes from 0x80 up from being sign-extended where char is signed.
    const auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(s[i + k]); };
    switch (len) {
        case 1:
            return b(0);
        case 2:
            return ((b(0) & 0x1Fu) << 6) | (b(1) & 0x3Fu);
        case 3:
            return ((b(0) & 0x0Fu) << 12) | ((b(1) & 0x3Fu) << 6) | (b(2) & 0x3Fu);
        default:
            return ((b(0) & 0x07u) << 18) | ((b(1) & 0x3Fu) << 12) | ((b(2) & 0x3Fu) << 6) |
                   (b(3) & 0x3Fu);
    }
}

}  // namespace

std::string validate(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto lead = static_cast<std::uint8_t>(s[i]);
        const int len = sequence_length(lead);
        if (len == 0) {
            return fmt::format("invalid utf-8 sequence of 1 bytes from index {}", i);
        }
        // The second byte's range rules out overlong forms, surrogates and values past U+10FFFF.
        std::uint8_t lo = 0x80;
        std::uint8_t hi = 0xBF;
        // For example, ED A0 80 would decode to the surrogate U+D800, and F4 90 80 80 to 0x110000,
        // one past the last code point.
        if (lead == 0xE0) {
            lo = 0xA0;
        } else if (lead == 0xED) {
            hi = 0x9F;
        } else if (lead == 0xF0) {
            lo = 0x90;
        } else if (lead == 0xF4) {
            hi = 0x8F;
        }
        for (int k = 1; k < len; ++k) {
            if (i + static_cast<std::size_t>(k) >= s.size()) {
                return fmt::format("incomplete utf-8 byte sequence from index {}", i);
            }
            const auto c = static_cast<std::uint8_t>(s[i + static_cast<std::size_t>(k)]);
            const bool ok = k == 1 ? (c >= lo && c <= hi) : (c >= 0x80 && c <= 0xBF);
            if (!ok) {
                // Here k equals the number of bytes accepted before the bad one: E2 82 41 at index
                // 0 reports 2 bytes from index 0.
                return fmt::format("invalid utf-8 sequence of {} bytes from index {}", k, i);
            }
        }
        i += static_cast<std::size_t>(len);
    }
    return {};
}

std::string_view trim(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        const int len = sequence_length(static_cast<std::uint8_t>(s[begin]));
        // The order matters: decode may run only once the length is known and fits the remaining
        // text.
        if (len == 0 || begin + static_cast<std::size_t>(len) > s.size() ||
            !is_white_space(decode(s, begin, len))) {
            break;
        }
        begin += static_cast<std::size_t>(len);
    }
    std::size_t end = s.size();
    // Stopping at begin keeps the two scans from crossing, so a text of white space alone gives an
    // empty view.
    while (end > begin) {
        // Step back to the lead byte of the last character.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<std::uint8_t>(s[start]) & 0xC0) == 0x80) {
            --start;
        }
        const int len = sequence_length(static_cast<std::uint8_t>(s[start]));
        if (len == 0 || start + static_cast<std::size_t>(len) != end ||
            !is_white_space(decode(s, start, len))) {
            break;
        }
        end = start;
    }
    // The result points into the caller's characters and is valid only as long as they are.
    return s.substr(begin, end - begin);
}

}  // namespace rask::utf8
