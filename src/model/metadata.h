#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace tarmel {

// The descriptive record of one data file. Member names are the JSON keys of the header line.
struct Metadata {
    std::string Software;
    std::string DeviceSerialNumber;
    std::string StartDateTime;
    double ExposureTimeMs = 0.0;
    std::uint32_t NumberOfAverages = 0;
    std::string TraceMode;
    std::string CaptureMode;
    std::string Wavelength;
    std::string Rows;
    std::string Bands;
    std::string Columns;

    bool operator==(const Metadata&) const = default;
};

// The unit text a reader assumes when a file names none.
std::string default_wavelength();

// Compact JSON object: fixed key order, `Wavelength` never written, `Rows` and `Bands` only when
// not empty, a non-finite exposure as null. Every control character (C0, DEL, C1, U+2028, U+2029)
// is escaped, so the object is one line for any reader; all other text is written as it is.
// Fails only on text that is not valid UTF-8.
std::expected<std::string, std::string> metadata_to_json(const Metadata& metadata);

// Strict reading: an object (any key order, unknown keys skipped, a repeated known key or a
// missing required key rejected) or an array of exactly the eleven values in declared order;
// nothing but JSON white space may follow the value.
std::expected<Metadata, std::string> metadata_from_str(std::string_view text);

// Shortest text that reads back to the same double, always carrying a fraction or an exponent
// ("10.0", "0.012", "1e16"), as JSON numbers are written in the header.
std::string json_number_text(double value);

}  // namespace tarmel
