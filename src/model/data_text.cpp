#include "model/data_text.h"

#include "model/config.h"

#include <fmt/format.h>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace tarmel {

void append_number_text(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-inf" : "inf";
        return;
    }
    // Below 2^53 the integer digits are all significant, so the fewest characters in fixed
    // notation are also the fewest significant digits; the smallest values need < 330 chars.
    constexpr double kExactIntegers = 9007199254740992.0;
    if (std::fabs(value) < kExactIntegers) {
        std::array<char, 400> buffer;
        auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                       std::chars_format::fixed);
        out.append(buffer.data(), end);
        return;
    }
    // Above it, fixed notation with the fewest characters would spell out the exact binary
    // value (1e23 as 99999999999999991611392); the shortest digits are padded with zeros instead.
    std::array<char, 32> buffer;
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                   std::chars_format::scientific);
    const std::string_view text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    const auto e = text.find('e');
    int exponent = 0;
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(),
                    exponent);
    std::size_t digits = 0;
    for (char c : text.substr(0, e)) {
        if (c == '-') {
            out += c;
        } else if (c != '.') {
            out += c;
            ++digits;
        }
    }
    // Values this large are whole, so the digits never reach past the units.
    const auto integer_digits = static_cast<std::size_t>(exponent) + 1;
    out.append(integer_digits > digits ? integer_digits - digits : 0, '0');
}

std::string number_text(double value) {
    std::string out;
    append_number_text(out, value);
    return out;
}

double round_scaled(double value, double scale) {
    const double scaled = value * scale;
    if (!std::isfinite(scaled)) {
        return value;
    }
    return std::round(scaled) / scale;
}

std::string fixed3_text(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    return fmt::format("{:.3f}", value);
}

std::string rfc3339_text(const platform::LocalDateTime& when) {
    return format_rfc3339(when);
}

std::string file_timestamp(const platform::LocalDateTime& when) {
    using namespace std::chrono;
    const auto local = when.local();
    const auto day = floor<days>(local);
    const year_month_day ymd{day};
    const hh_mm_ss<seconds> time{floor<seconds>(local - day)};
    return fmt::format("{:04}-{:02}-{:02}_{:02}-{:02}-{:02}", static_cast<int>(ymd.year()),
                       static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                       time.hours().count(), time.minutes().count(), time.seconds().count());
}

std::optional<double> parse_number(std::string_view text) {
    // The library parser takes exactly the accepted forms, apart from a leading "+" (which it
    // refuses) and "nan(...)" (which it takes); both are settled here.
    std::string_view body = text;
    if (!body.empty() && body.front() == '+') {
        body.remove_prefix(1);
        if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
            return std::nullopt;
        }
    }
    if (body.empty()) {
        return std::nullopt;
    }
    double value = 0.0;
    const char* const end = body.data() + body.size();
    auto [ptr, ec] = std::from_chars(body.data(), end, value, std::chars_format::general);
    if (ptr != end || body.back() == ')') {
        return std::nullopt;
    }
    if (ec == std::errc::result_out_of_range) {
        // Too large becomes infinity, too small zero, as a correctly rounding parser gives.
        const std::string copy(body);
        value = std::strtod(copy.c_str(), nullptr);
    } else if (ec != std::errc{}) {
        return std::nullopt;
    }
    return value;
}

}  // namespace tarmel
