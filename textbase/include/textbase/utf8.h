#pragma once

// UTF-8 as the instrument's replies, the data files and the log's escaping read it: only
// well-formed sequences count (no overlong forms, no surrogates, nothing past U+10FFFF).

#include <cstddef>
#include <optional>
#include <string_view>

namespace textbase::utf8 {

struct CodePoint {
    char32_t value;
    std::size_t length;  // in bytes
};

// The code point whose sequence starts at byte `at` of `text`; none when no well-formed sequence
// starts there.
std::optional<CodePoint> decode(std::string_view text, std::size_t at);

// Where a text stops being UTF-8.
struct Error {
    // The first byte of the bad sequence.
    std::size_t index;
    // How many bytes from `index` belong to the bad sequence; none when the text ends inside a
    // sequence that more bytes could still complete.
    std::optional<std::size_t> length;
};

// The first bad sequence of `text`; none when all of it is UTF-8.
std::optional<Error> first_error(std::string_view text);

bool is_valid(std::string_view text);

// Unicode's white space: the ASCII blanks and line breaks, the next-line mark, the no-break and
// typographic spaces and the line and paragraph separators.
bool is_white_space(char32_t c);

// `text` without white space at either end. Bytes that are not UTF-8 are never white space.
std::string_view trim(std::string_view text);

}  // namespace textbase::utf8
