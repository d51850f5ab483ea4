// Arbitrary doubles through the number texts of the data files. A finite value must come back
// exactly from its text, without an exponent, and carry no more significant digits than the
// shortest scientific form; the decimal comma must read back through the row reader.

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "model/data_text.h"
#include "model/load_file.h"

namespace {

// Significant digits of a text: every digit between the first and the last non-zero one.
std::string significant(std::string_view text) {
    std::string digits;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            digits += c;
        }
        if (c == 'e') {
            break;
        }
    }
    const auto first = digits.find_first_not_of('0');
    if (first == std::string::npos) {
        return "0";
    }
    const auto last = digits.find_last_not_of('0');
    return digits.substr(first, last - first + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < sizeof(double)) {
        return 0;
    }
    double value = 0.0;
    std::memcpy(&value, data, sizeof value);
    const std::string text = tarmel::number_text(value);
    if (!std::isfinite(value)) {
        return 0;
    }
    if (text.find_first_of("eE") != std::string::npos) {
        std::abort();
    }
    const auto back = tarmel::parse_number(text);
    if (!back || std::memcmp(&*back, &value, sizeof value) != 0) {
        std::abort();
    }
    std::array<char, 64> shortest{};
    auto [end, ec] = std::to_chars(shortest.data(), shortest.data() + shortest.size(), value,
                                   std::chars_format::scientific);
    if (ec != std::errc{} ||
        significant(text) != significant(std::string_view(shortest.data(), end))) {
        std::abort();
    }
    std::string comma = text;
    if (const auto point = comma.find('.'); point != std::string::npos) {
        comma[point] = ',';
    }
    const auto row = tarmel::parse_row(comma, ';');
    if (!row || row->size() != 1 || (*row)[0] != value) {
        std::abort();
    }
    return 0;
}
