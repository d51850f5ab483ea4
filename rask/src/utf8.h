#pragma once

#include <string>
#include <string_view>

namespace rask::utf8 {

// Empty when `text` is well-formed UTF-8, else a message naming the first bad sequence.
std::string validate(std::string_view text);

// `text` without Unicode white space at either end; `text` must be valid UTF-8.
std::string_view trim(std::string_view text);

}  // namespace rask::utf8
