#pragma once

// The number and time texts of the data files, shared by the writer and the reader.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace tarmel {

// Shortest digits that read back to the same double, in plain positional notation: no exponent,
// no trailing zeros, "-0", "NaN", "inf", "-inf".
std::string number_text(double value);
// The same, appended to `out` without a temporary string.
void append_number_text(std::string& out, double value);

// round(value × scale) / scale with halves away from zero. A value so large that the product
// overflows is already whole at that scale and is returned unchanged rather than as infinity.
double round_scaled(double value, double scale);
// Spectrum values: four decimals.
inline double round_spectrum_value(double v) {
    return round_scaled(v, 10000.0);
}
// Exposure in the header: three decimals.
inline double round_exposure(double v) {
    return round_scaled(v, 1000.0);
}
// Band-monitoring time column: one decimal.
inline double round_sample_time(double t) {
    return round_scaled(t, 10.0);
}
// Band-monitoring values: the nearest half.
inline double round_band_value(double v) {
    return round_scaled(v, 2.0);
}

// A value with exactly three decimals ("1.980"), as the band bounds are written.
std::string fixed3_text(double value);

// "2025-02-26T14:03:07.120+01:00": RFC 3339 local time with its offset; the fraction has 3, 6 or
// 9 digits, the fewest that hold it, and is left out when zero.
std::string rfc3339_text(const platform::LocalDateTime& when);

// "2025-02-26_14-03-07": the local time stamp of automatic file names.
std::string file_timestamp(const platform::LocalDateTime& when);

// The reading rule for one value: optional sign, digits with an optional point and exponent, or
// NaN / inf / infinity in any letter case; nothing else, no blanks.
std::optional<double> parse_number(std::string_view text);

}  // namespace tarmel
