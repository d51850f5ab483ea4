#include "textbase/utf8.h"

#include <cstdint>
#include <cstring>

namespace textbase::utf8 {

namespace {

bool is_continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The sequence that starts at `at`: its code point when it is well-formed, else how many of its
// bytes belong together (`truncated` when the text ends before the sequence could).
struct Scan {
    char32_t value = 0;
    std::size_t length = 0;
    bool well_formed = false;
    bool truncated = false;
};

Scan scan(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return {lead, 1, true, false};
    }
    std::size_t length = 0;
    char32_t value = 0;
    // The second byte's range rules out overlong forms, surrogates and values past U+10FFFF.
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07u;
    } else {
        return {0, 1, false, false};
    }
    if (lead == 0xE0) {
        lo = 0xA0;
    } else if (lead == 0xED) {
        hi = 0x9F;
    } else if (lead == 0xF0) {
        lo = 0x90;
    } else if (lead == 0xF4) {
        hi = 0x8F;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (at + k >= text.size()) {
            return {0, k, false, true};
        }
        const unsigned char c = byte(k);
        const bool fits = k == 1 ? (c >= lo && c <= hi) : is_continuation(c);
        if (!fits) {
            return {0, k, false, false};
        }
        value = (value << 6) | (c & 0x3Fu);
    }
    return {value, length, true, false};
}

// Where the ASCII run from `at` ends, eight bytes at a time: data rows are plain ASCII.
std::size_t skip_ascii(std::string_view text, std::size_t at) {
    while (at + 8 <= text.size()) {
        std::uint64_t chunk;
        std::memcpy(&chunk, text.data() + at, sizeof chunk);
        if (chunk & 0x8080808080808080ULL) {
            break;
        }
        at += 8;
    }
    return at;
}

// The length of the white-space character that ends `text`, 0 when none does.
std::size_t trailing_white_space(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    // Step back to the last lead byte; a sequence has at most three bytes after its lead.
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 &&
           is_continuation(static_cast<unsigned char>(text[start]))) {
        --start;
    }
    const auto c = decode(text, start);
    if (!c || start + c->length != text.size() || !is_white_space(c->value)) {
        return 0;
    }
    return c->length;
}

}  // namespace

std::optional<CodePoint> decode(std::string_view text, std::size_t at) {
    if (at >= text.size()) {
        return std::nullopt;
    }
    const Scan s = scan(text, at);
    if (!s.well_formed) {
        return std::nullopt;
    }
    return CodePoint{s.value, s.length};
}

std::optional<Error> first_error(std::string_view text) {
    for (std::size_t i = skip_ascii(text, 0); i < text.size();) {
        const Scan s = scan(text, i);
        if (!s.well_formed) {
            if (s.truncated) {
                return Error{i, std::nullopt};
            }
            return Error{i, s.length};
        }
        i += s.length;
    }
    return std::nullopt;
}

bool is_valid(std::string_view text) {
    return !first_error(text);
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

std::string_view trim(std::string_view text) {
    while (const auto c = decode(text, 0)) {
        if (!is_white_space(c->value)) {
            break;
        }
        text.remove_prefix(c->length);
    }
    while (const std::size_t n = trailing_white_space(text)) {
        text.remove_suffix(n);
    }
    return text;
}

}  // namespace textbase::utf8
