#include "platform/text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tarmel {

namespace {

enum class Quoting { Quoted, Bare };

void append_escaped(std::string& out, std::string_view s, Quoting quoting) {
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            const auto code_point = utf8_code_point(s, i);
            if (!code_point) {
                out += fmt::format("\\x{:02x}", c);
                ++i;
            } else if (is_non_printing(code_point->value)) {
                out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(code_point->value));
                i += code_point->length;
            } else {
                out.append(s.substr(i, code_point->length));
                i += code_point->length;
            }
            continue;
        }
        ++i;
        switch (c) {
            case '"':
                out += quoting == Quoting::Quoted ? "\\\"" : "\"";
                break;
            case '\\':
                out += quoting == Quoting::Quoted ? "\\\\" : "\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\0':
                out += "\\0";
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    out += fmt::format("\\u{{{:x}}}", c);
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
}

}  // namespace

std::optional<Utf8CodePoint> utf8_code_point(std::string_view text, std::size_t at) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    if (at >= n) {
        return std::nullopt;
    }
    const unsigned char c = s[at];
    if (c < 0x80) {
        return Utf8CodePoint{c, 1};
    }
    std::size_t len = 0;
    char32_t cp = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07;
    } else {
        return std::nullopt;
    }
    if (at + len > n) {
        return std::nullopt;
    }
    for (std::size_t k = 1; k < len; ++k) {
        if ((s[at + k] & 0xC0) != 0x80) {
            return std::nullopt;
        }
        cp = (cp << 6) | (s[at + k] & 0x3F);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
        return std::nullopt;
    }
    return Utf8CodePoint{cp, len};
}

bool is_valid_utf8(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    // Data rows are plain ASCII: skip eight bytes at a time while no high bit is set.
    while (i + 8 <= n) {
        std::uint64_t chunk;
        std::memcpy(&chunk, s + i, sizeof chunk);
        if (chunk & 0x8080808080808080ULL) {
            break;
        }
        i += 8;
    }
    while (i < n) {
        const auto code_point = utf8_code_point(text, i);
        if (!code_point) {
            return false;
        }
        i += code_point->length;
    }
    return true;
}

bool is_non_printing(char32_t c) {
    struct Range {
        char32_t first;
        char32_t last;
    };
    static constexpr Range ranges[] = {
        {0x80, 0xA0},       {0xAD, 0xAD},       {0x600, 0x605},      {0x61C, 0x61C},
        {0x6DD, 0x6DD},     {0x70F, 0x70F},     {0x890, 0x891},      {0x8E2, 0x8E2},
        {0x1680, 0x1680},   {0x180E, 0x180E},   {0x2000, 0x200F},    {0x2028, 0x202F},
        {0x205F, 0x2064},   {0x2066, 0x206F},   {0x3000, 0x3000},    {0xE000, 0xF8FF},
        {0xFDD0, 0xFDEF},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},    {0x110BD, 0x110BD},
        {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3},  {0x1D173, 0x1D17A},
        {0xE0001, 0xE0001}, {0xE0020, 0xE007F}, {0xF0000, 0x10FFFF},
    };
    if ((c & 0xFFFE) == 0xFFFE) {
        return true;  // U+FFFE, U+FFFF and their twins in every plane
    }
    return std::ranges::any_of(ranges, [c](const Range& r) { return c >= r.first && c <= r.last; });
}

void append_debug_text(std::string& out, std::string_view text) {
    out += '"';
    append_escaped(out, text, Quoting::Quoted);
    out += '"';
}

std::string debug_text(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    append_debug_text(out, text);
    return out;
}

std::string escaped_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_escaped(out, text, Quoting::Bare);
    return out;
}

std::string display_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (const auto code_point = utf8_code_point(text, i)) {
            out.append(text.substr(i, code_point->length));
            i += code_point->length;
        } else {
            out += "\uFFFD";
            ++i;
        }
    }
    return out;
}

}  // namespace tarmel
