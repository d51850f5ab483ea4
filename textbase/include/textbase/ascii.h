#pragma once

// Letter case of ASCII, the same in every locale: device names, value words, header names, URL
// schemes and setting names compare this way. Only A-Z and a-z fold into each other; every other
// byte, UTF-8 included, stands for itself.

#include <algorithm>
#include <string_view>

namespace textbase::ascii {

constexpr char to_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return to_lower(x) == to_lower(y);
           });
}

constexpr bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           equal_ignoring_case(text.substr(0, prefix.size()), prefix);
}

}  // namespace textbase::ascii
