/*
 * Turns text that may hold control characters, invisible characters or broken UTF-8 into forms fit
 * for one line. The three escaping functions share `append_escaped` and differ in the `Quoting`
 * they pass, which decides what is escaped. `display_text` walks the text itself, since it
 * replaces characters instead of escaping them. `is_control` and `is_non_printing` decide which
 * code points are affected.
 */
#include "platform/text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

#include "textbase/utf8.h"

namespace tarmel {

namespace {

// Quoted: the debug form. Bare: the same without quotes. Controls: only control characters
// escaped, everything else (bad bytes too) as it is.
enum class Quoting { Quoted, Bare, Controls };

void append_escaped(std::string& out, std::string_view s, Quoting quoting) {
    // The loop header does not advance `i`; each path through the body does, by one byte or by the
    // length of the decoded character.
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            const auto code_point = textbase::utf8::decode(s, i);
            if (!code_point) {
                if (quoting == Quoting::Controls) {
                    out += static_cast<char>(c);
                } else {
                    out += fmt::format("\\x{:02x}", c);
                }
                // Skipping a single byte lets decoding resume at the very next one, so a valid
                // character after a stray byte is kept.
                ++i;
            } else if (quoting == Quoting::Controls ? is_control(code_point->value)
                                                    : is_non_printing(code_point->value)) {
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

// The table starts at 0x80, so ASCII controls such as a line feed give false here;
// `append_escaped` handles those in its own switch.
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
    // The mask ignores the lowest bit and the plane: 0x1FFFF & 0xFFFE is 0xFFFE, so U+1FFFF
    // matches just as U+FFFE does.
    if ((c & 0xFFFE) == 0xFFFE) {
        return true;  // U+FFFE, U+FFFF and their twins in every plane
    }
    return std::ranges::any_of(ranges, [c](const Range& r) { return c >= r.first && c <= r.last; });
}

bool is_control(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

bool is_printable_ascii(std::string_view text) {
    // Bytes from 0x80 up fail whether `char` is signed (they are negative, below the blank) or
    // unsigned (they lie above '~'). An empty text gives true.
    return std::ranges::all_of(text, [](char c) { return c > ' ' && c <= '~'; });
}

void append_debug_text(std::string& out, std::string_view text) {
    out += '"';
    append_escaped(out, text, Quoting::Quoted);
    out += '"';
}

std::string debug_text(std::string_view text) {
    std::string out;
    // Room for the text and its two quotes; escapes make the string grow beyond that.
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

std::string controls_escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_escaped(out, text, Quoting::Controls);
    return out;
}

std::string display_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (const auto code_point = textbase::utf8::decode(text, i)) {
            // Tab and line feed count as controls too, so "a", line feed, "b" is shown as three
            // characters with U+FFFD in the middle.
            if (is_control(code_point->value)) {
                out += "\uFFFD";
            } else {
                out.append(text.substr(i, code_point->length));
            }
            i += code_point->length;
        } else {
            out += "\uFFFD";
            ++i;
        }
    }
    return out;
}

}  // namespace tarmel
