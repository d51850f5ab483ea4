/*
 * Translates between the instrument's reply text and typed values. For reading, des cuts the reply
 * at blanks and hands the pieces to strict number parsers, which refuse stray characters instead
 * of stopping at them; for writing, ser produces the text that goes into a command. Scalar types
 * look at the first piece only, a pair needs two, and a string takes the whole reply. Durations
 * travel as milliseconds in both directions. Nothing here keeps state between calls apart from one
 * locale object, created on first use.
 */
#include "rask/codec.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <locale.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "textbase/ascii.h"

namespace rask {
namespace {

constexpr std::string_view kFloatEmpty = "cannot parse float from empty string";
constexpr std::string_view kFloatInvalid = "invalid float literal";
constexpr std::string_view kIntEmpty = "cannot parse integer from empty string";
constexpr std::string_view kIntInvalid = "invalid digit found in string";
constexpr std::string_view kIntTooLarge = "number too large to fit in target type";
constexpr std::string_view kIntTooSmall = "number too small to fit in target type";

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Decimal notation only: [sign] digits [. digits] [e [sign] digits], with at least one digit in
// the mantissa. Hexadecimal floats and "nan(...)" forms that strtod would take are refused here.
bool is_decimal_float(std::string_view s) {
    // parse_f64 has already removed one sign, so a second one, as in "+-1", finds no digit here
    // and is refused. "5." and ".5" pass, while "." and "1e" do not.
    std::size_t i = 0;
    std::size_t mantissa_digits = 0;
    while (i < s.size() && is_digit(s[i])) {
        ++i;
        ++mantissa_digits;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && is_digit(s[i])) {
            ++i;
            ++mantissa_digits;
        }
    }
    if (mantissa_digits == 0) {
        return false;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            ++i;
        }
        std::size_t exp_digits = 0;
        while (i < s.size() && is_digit(s[i])) {
            ++i;
            ++exp_digits;
        }
        if (exp_digits == 0) {
            return false;
        }
    }
    // Anything left over, such as a unit behind the number, makes the text invalid.
    return i == s.size();
}

locale_t c_locale() {
    // Created once, on the first call, and kept for the life of the process.
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// Unsigned magnitude parse shared by the integer types; `max_pos`/`max_neg` bound the magnitude.
template <typename T>
Result<T> parse_integer(std::string_view s) {
    if (s.empty()) {
        return fail(std::string(kIntEmpty));
    }
    bool negative = false;
    std::string_view digits = s;
    // A lone sign needs its own check: with the sign stripped, the digit loop would not run and
    // the result would be 0.
    if ((s[0] == '+' || s[0] == '-') && s.size() == 1) {
        return fail(std::string(kIntInvalid));
    }
    // For unsigned types a minus sign is left in place and fails as an invalid digit, so "-5" is
    // reported as malformed and not as too small.
    if (s[0] == '+') {
        digits = s.substr(1);
    } else if (s[0] == '-' && std::numeric_limits<T>::is_signed) {
        negative = true;
        digits = s.substr(1);
    }
    // Accumulate negatively for signed types so the smallest value fits.
    using Wide = long long;
    Wide value = 0;
    const Wide lo = static_cast<Wide>(std::numeric_limits<T>::min());
    const Wide hi = static_cast<Wide>(std::numeric_limits<T>::max());
    // The range is checked after every digit, so the running value stays small enough that the
    // next multiplication by ten cannot overflow the wide type. For 16 bits, "70000" passes at
    // 7000 and fails at 70000 > 65535. The first problem from the left decides the message:
    // "99999x" is too large, not invalid.
    for (char c : digits) {
        if (!is_digit(c)) {
            return fail(std::string(kIntInvalid));
        }
        const int d = c - '0';
        if (negative) {
            value = value * 10 - d;
            if (value < lo) {
                return fail(std::string(kIntTooSmall));
            }
        } else {
            value = value * 10 + d;
            if (value > hi) {
                return fail(std::string(kIntTooLarge));
            }
        }
    }
    return static_cast<T>(value);
}

// A reply that starts with a blank yields an empty piece, which the number parsers then report as
// an empty string.
std::string_view first_piece(std::string_view reply) {
    const auto blank = reply.find(' ');
    return blank == std::string_view::npos ? reply : reply.substr(0, blank);
}

}  // namespace

// Each single blank separates, so "1  2" with two blanks gives "1", an empty piece and "2", and an
// empty reply gives one empty piece. The views point into the reply, which must outlive them.
std::vector<std::string_view> pieces(std::string_view reply) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        const auto blank = reply.find(' ', start);
        if (blank == std::string_view::npos) {
            out.push_back(reply.substr(start));
            return out;
        }
        out.push_back(reply.substr(start, blank - start));
        start = blank + 1;
    }
}

Result<double> parse_f64(std::string_view text) {
    if (text.empty()) {
        return fail(std::string(kFloatEmpty));
    }
    bool negative = false;
    std::string_view body = text;
    if (body[0] == '+' || body[0] == '-') {
        negative = body[0] == '-';
        body.remove_prefix(1);
    }
    // The named values are tested before the decimal check, which would refuse them for having no
    // digits.
    if (textbase::ascii::equal_ignoring_case(body, "inf") ||
        textbase::ascii::equal_ignoring_case(body, "infinity")) {
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
    }
    if (textbase::ascii::equal_ignoring_case(body, "nan")) {
        return negative ? -std::numeric_limits<double>::quiet_NaN()
                        : std::numeric_limits<double>::quiet_NaN();
    }
    if (!is_decimal_float(body)) {
        return fail(std::string(kFloatInvalid));
    }
    // strtod rounds correctly and gives inf or 0 beyond the range, as the wire format wants;
    // the C locale keeps the decimal point a point whatever the process locale is.
    const std::string copy(body);
    // strtod_l needs a terminated string, which a view does not promise, hence the copy. No end
    // pointer is needed because is_decimal_float has already accepted the whole text.
    const double magnitude = strtod_l(copy.c_str(), nullptr, c_locale());
    // Applying the sign afterwards keeps negative zero: "-0" gives -0.0.
    return negative ? -magnitude : magnitude;
}

Result<std::int32_t> parse_i32(std::string_view text) {
    return parse_integer<std::int32_t>(text);
}
Result<std::uint32_t> parse_u32(std::string_view text) {
    return parse_integer<std::uint32_t>(text);
}
Result<std::uint16_t> parse_u16(std::string_view text) {
    return parse_integer<std::uint16_t>(text);
}

template <>
Result<double> des<double>(std::string_view reply) {
    return parse_f64(first_piece(reply));
}

template <>
Result<std::int32_t> des<std::int32_t>(std::string_view reply) {
    return parse_i32(first_piece(reply));
}

template <>
Result<std::uint32_t> des<std::uint32_t>(std::string_view reply) {
    return parse_u32(first_piece(reply));
}

template <>
Result<Duration> des<Duration>(std::string_view reply) {
    auto ms = parse_f64(first_piece(reply));
    if (!ms) {
        return std::unexpected(std::move(ms.error()));
    }
    // The wire value is in milliseconds, so "1500" becomes 1.5 seconds. Values that a Duration
    // cannot take are left to the conversion to report.
    return Duration::try_from_secs_f64(*ms / 1000.0);
}

template <>
Result<U16Pair> des<U16Pair>(std::string_view reply) {
    std::vector<std::uint16_t> numbers;
    for (auto piece : pieces(reply)) {
        // Pieces after the second are ignored without being parsed, so "0 2047 x" still gives the
        // pair 0 and 2047.
        if (numbers.size() == 2) {
            break;
        }
        auto n = parse_u16(piece);
        if (!n) {
            return std::unexpected(std::move(n.error()));
        }
        numbers.push_back(*n);
    }
    // Reached with a single number: "5" fails as "Not a pair: [5]". An empty reply fails earlier,
    // as an empty integer.
    if (numbers.size() < 2) {
        return fail(fmt::format("Not a pair: [{}]", fmt::join(numbers, ", ")));
    }
    return U16Pair{numbers[0], numbers[1]};
}

template <>
Result<std::string> des<std::string>(std::string_view reply) {
    return std::string(reply);
}

std::string ser(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    // Fixed notation without a precision is the shortest round-trip text in positional form;
    // the smallest subnormal needs a little over 1070 characters.
    std::array<char, 1100> buf{};
    const auto res =
        std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed);
    // to_chars does not terminate its output, so the end pointer sets the length. Large and small
    // values are written out without an exponent.
    return std::string(buf.data(), res.ptr);
}

std::string ser(std::int32_t value) {
    return fmt::format("{}", value);
}
std::string ser(std::uint32_t value) {
    return fmt::format("{}", value);
}

// The reverse of des<Duration>: 1 s and 500,000,000 ns give (1 + 0.5) x 1000, sent as "1500". The
// sum is done in double, so very long durations can lose their last nanoseconds.
std::string ser(Duration value) {
    return ser(
        (static_cast<double>(value.secs()) + static_cast<double>(value.subsec_nanos()) / 1e9) *
        1000.0);
}

// One blank between the numbers matches what des<U16Pair> splits on.
std::string ser(U16Pair value) {
    return fmt::format("{} {}", value.first, value.second);
}

}  // namespace rask
