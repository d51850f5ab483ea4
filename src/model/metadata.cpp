/*
 * Turns the descriptive record of a data file into one line of JSON and reads such a record back.
 * Writing goes member by member through a JSON string encoder that also escapes the control
 * characters the library leaves raw, and through a number formatter with a fixed style. Reading
 * parses strictly, then hands each value with its field index to `assign`, which checks the type
 * and stores it. The field table, the index constants and the switch in `text_field` all rely on
 * the same order, so they have to change together.
 */
#include "model/metadata.h"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

#include "model/strict_json.h"
#include "platform/text.h"
#include "textbase/utf8.h"

namespace tarmel {

namespace {

using strict_json::Node;

// Declared order of the record: the order of the array form and of the written keys.
constexpr std::array<strict_json::Field, 11> kFields{{
    {"Software"},
    {"DeviceSerialNumber"},
    {"StartDateTime"},
    {"ExposureTimeMs"},
    {"NumberOfAverages"},
    {"TraceMode"},
    {"CaptureMode"},
    {"Wavelength", true},
    {"Rows", true},
    {"Bands", true},
    {"Columns"},
}};
// These are positions in `kFields`; inserting or moving a field there shifts them and the cases of
// `text_field`.
constexpr std::size_t kExposureField = 3;
constexpr std::size_t kAveragesField = 4;
constexpr std::size_t kWavelengthField = 7;

// Gives the string member for a field index, or null for the two numeric fields. `assign` handles
// both of those before it dereferences the result, so a new numeric field needs its own branch
// there first.
std::string* text_field(Metadata& m, std::size_t index) {
    switch (index) {
        case 0:
            return &m.Software;
        case 1:
            return &m.DeviceSerialNumber;
        case 2:
            return &m.StartDateTime;
        case 5:
            return &m.TraceMode;
        case 6:
            return &m.CaptureMode;
        case 7:
            return &m.Wavelength;
        case 8:
            return &m.Rows;
        case 9:
            return &m.Bands;
        case 10:
            return &m.Columns;
        default:
            return nullptr;
    }
}

std::expected<void, std::string> assign(Metadata& m, std::size_t index, const Node& value) {
    const bool is_number = value.kind == Node::Kind::Integer || value.kind == Node::Kind::Float;
    // Both number kinds are accepted, so an exposure written as 10 reads the same as 10.0. The
    // averages below accept the integer kind only.
    if (index == kExposureField) {
        if (!is_number) {
            return std::unexpected("invalid type for `ExposureTimeMs`: expected a number");
        }
        m.ExposureTimeMs = value.number;
        return {};
    }
    if (index == kAveragesField) {
        // Every integer of this range is exact as a double, and every one beyond it compares
        // greater.
        if (value.kind != Node::Kind::Integer || value.number < 0 ||
            value.number > std::numeric_limits<std::uint32_t>::max()) {
            return std::unexpected(
                "invalid value for `NumberOfAverages`: expected an integer from 0 to 4294967295");
        }
        m.NumberOfAverages = static_cast<std::uint32_t>(value.number);
        return {};
    }
    if (value.kind != Node::Kind::String) {
        return std::unexpected("invalid type for `" + std::string(kFields[index].name) +
                               "`: expected a string");
    }
    *text_field(m, index) = value.text;
    return {};
}

using Json = nlohmann::json;

// The JSON library escapes the C0 controls only. DEL, the C1 controls and the line and paragraph
// separators would stay raw, and a reader that breaks lines at them too (Python's str.splitlines,
// say) would cut the header line in two; so every control character (`is_control`) is escaped,
// as in the multi-line layout, and any other text stays as it is.
std::string controls_as_escapes(const std::string& json) {
    std::string out;
    out.reserve(json.size());
    for (std::size_t i = 0; i < json.size();) {
        // The strict dump is valid UTF-8, so every character decodes.
        const auto c = textbase::utf8::decode(json, i);
        // Stepping one byte when nothing decodes keeps the loop moving forward.
        const std::size_t length = c ? c->length : 1;
        if (c && is_control(c->value)) {
            out += fmt::format("\\u{:04x}", static_cast<std::uint32_t>(c->value));
        } else {
            out.append(json, i, length);
        }
        i += length;
    }
    return out;
}

std::expected<std::string, std::string> json_string(const std::string& text) {
    try {
        // The indent of -1 gives the compact form, and the `false` leaves non-ASCII text
        // unescaped. The strict handler throws on invalid UTF-8 instead of replacing bytes, and
        // the catch below turns that into an error value.
        return controls_as_escapes(Json(text).dump(-1, ' ', false, Json::error_handler_t::strict));
    } catch (const Json::exception& e) {
        return std::unexpected(std::string(e.what()));
    }
}

}  // namespace

std::string default_wavelength() {
    return "Default";
}

std::string json_number_text(double value) {
    if (!std::isfinite(value)) {
        return "null";
    }
    std::array<char, 400> buffer{};
    const double magnitude = std::fabs(value);
    // Without a precision, `to_chars` gives the shortest digits that read back to the same double.
    // Zero is tested separately because it lies below the lower limit, yet belongs in the fixed
    // form.
    if (magnitude == 0.0 || (magnitude >= 1e-5 && magnitude < 1e16)) {
        auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                       std::chars_format::fixed);
        std::string text(buffer.data(), end);
        // Whole numbers come out without a point, so 10 becomes "10.0" and negative zero "-0.0".
        if (text.find('.') == std::string::npos) {
            text += ".0";
        }
        return text;
    }
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                   std::chars_format::scientific);
    std::string text(buffer.data(), end);
    // "1e+16" and "1.5e-07" become "1e16" and "1.5e-7".
    const auto e = text.find('e');
    std::string mantissa = text.substr(0, e);
    std::string exponent = text.substr(e + 1);
    std::string sign;
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
        if (exponent[0] == '-') {
            sign = "-";
        }
        exponent.erase(0, 1);
    }
    // Only leading zeros go, so an exponent of "10" keeps its last digit. One made of zeros alone
    // would end up empty and is written as "0".
    const auto first_digit = exponent.find_first_not_of('0');
    exponent = first_digit == std::string::npos ? "0" : exponent.substr(first_digit);
    return mantissa + "e" + sign + exponent;
}

std::expected<std::string, std::string> metadata_to_json(const Metadata& m) {
    std::string out = "{";
    bool first = true;
    // Keys go in unescaped and values as finished JSON text, so callers must pass plain literal
    // keys and encode the value first.
    auto member = [&](std::string_view key, const std::string& value_text) {
        if (!first) {
            out += ',';
        }
        first = false;
        out += '"';
        out += key;
        out += "\":";
        out += value_text;
    };
    auto text_member = [&](std::string_view key, const std::string& value) -> bool {
        auto text = json_string(value);
        if (!text) {
            return false;
        }
        member(key, *text);
        return true;
    };
    std::string error;
    // Only the first failure is kept: once `error` is set, later calls add nothing. The text
    // encoded so far is then dropped, as the function returns the error instead of `out`.
    auto check = [&](std::string_view key, const std::string& value) {
        if (error.empty() && !text_member(key, value)) {
            error = json_string(value).error();
        }
    };
    check("Software", m.Software);
    check("DeviceSerialNumber", m.DeviceSerialNumber);
    check("StartDateTime", m.StartDateTime);
    if (!error.empty()) {
        return std::unexpected(error);
    }
    member("ExposureTimeMs", json_number_text(m.ExposureTimeMs));
    member("NumberOfAverages", std::to_string(m.NumberOfAverages));
    check("TraceMode", m.TraceMode);
    check("CaptureMode", m.CaptureMode);
    // An empty text is left out and reads back as empty, since a missing optional field leaves the
    // member at its default. The same holds for `Bands`.
    if (!m.Rows.empty()) {
        check("Rows", m.Rows);
    }
    if (!m.Bands.empty()) {
        check("Bands", m.Bands);
    }
    check("Columns", m.Columns);
    if (!error.empty()) {
        return std::unexpected(error);
    }
    out += '}';
    return out;
}

std::expected<Metadata, std::string> metadata_from_str(std::string_view text) {
    // Depth 1 keeps the record; a value nested deeper can only be a wrong type or the value of an
    // unknown key.
    auto tree = strict_json::parse(text, 1);
    if (!tree) {
        return std::unexpected(tree.error());
    }
    Metadata result;
    bool wavelength_given = false;
    auto read = strict_json::read_record(*tree, kFields, "struct Metadata", "",
                                         [&](std::size_t index, const Node& value) {
                                             // Notes that the field was present, whatever its
                                             // value, so that an empty unit text in the file stays
                                             // empty and is not replaced by the default.
                                             wavelength_given |= index == kWavelengthField;
                                             return assign(result, index, value);
                                         });
    if (!read) {
        return std::unexpected(read.error());
    }
    if (!wavelength_given) {
        result.Wavelength = default_wavelength();
    }
    return result;
}

}  // namespace tarmel
