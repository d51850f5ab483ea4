#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rask/duration.h"
#include "rask/error.h"

namespace rask {

// Two 16-bit numbers sent as one value, such as a pixel or row range (first, last).
using U16Pair = std::pair<std::uint16_t, std::uint16_t>;

// The instrument's value texts. `des` turns a reply into a value and reads only the pieces it
// needs (the reply is split at every blank); `ser` gives the text sent after the parameter name.
template <typename T>
Result<T> des(std::string_view reply);

template <>
Result<double> des<double>(std::string_view reply);
template <>
Result<std::int32_t> des<std::int32_t>(std::string_view reply);
template <>
Result<std::uint32_t> des<std::uint32_t>(std::string_view reply);
template <>
Result<Duration> des<Duration>(std::string_view reply);
template <>
Result<U16Pair> des<U16Pair>(std::string_view reply);
template <>
Result<std::string> des<std::string>(std::string_view reply);

// Shortest text that reads back to the same number, always positional ("1", "2.5", "0.0000001");
// "NaN", "inf" and "-inf" for the special values.
std::string ser(double value);
std::string ser(std::int32_t value);
std::string ser(std::uint32_t value);
// Milliseconds as a float.
std::string ser(Duration value);
std::string ser(U16Pair value);

// The pieces of a reply: the parts between single blanks (two blanks give an empty piece).
std::vector<std::string_view> pieces(std::string_view reply);

// Single-number parsers with the standard library's messages, shared with the measurement code.
Result<double> parse_f64(std::string_view text);
Result<std::int32_t> parse_i32(std::string_view text);
Result<std::uint32_t> parse_u32(std::string_view text);
Result<std::uint16_t> parse_u16(std::string_view text);

}  // namespace rask
