#include "model/metadata.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

namespace tarmel {

namespace {

enum class FieldType { Text, Number, Count };

struct FieldInfo {
    std::string_view key;
    FieldType type;
    bool required;
};

// Declared order of the record: the order of the array form and of the written keys.
constexpr std::array<FieldInfo, 11> kFields{{
    {"Software", FieldType::Text, true},
    {"DeviceSerialNumber", FieldType::Text, true},
    {"StartDateTime", FieldType::Text, true},
    {"ExposureTimeMs", FieldType::Number, true},
    {"NumberOfAverages", FieldType::Count, true},
    {"TraceMode", FieldType::Text, true},
    {"CaptureMode", FieldType::Text, true},
    {"Wavelength", FieldType::Text, false},
    {"Rows", FieldType::Text, false},
    {"Bands", FieldType::Text, false},
    {"Columns", FieldType::Text, true},
}};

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

using Json = nlohmann::json;

// Builds the record straight from the parser's events, so that repeated keys and the array form
// can be judged (a document tree would already have merged repeated keys).
class MetadataSax final : public nlohmann::json_sax<Json> {
  public:
    Metadata result;
    std::string error;

    bool finished_ok() {
        if (!error.empty()) {
            return false;
        }
        if (!done_) {
            return fail("no JSON value");
        }
        return true;
    }

    bool null() override { return scalar(Value{}); }
    bool boolean(bool) override { return scalar(Value{Value::Kind::Other}); }
    bool number_integer(number_integer_t v) override {
        Value value{Value::Kind::Integer};
        value.integer = v;
        return scalar(value);
    }
    bool number_unsigned(number_unsigned_t v) override {
        Value value{Value::Kind::Unsigned};
        value.unsigned_value = v;
        return scalar(value);
    }
    bool number_float(number_float_t v, const string_t&) override {
        Value value{Value::Kind::Float};
        value.floating = v;
        return scalar(value);
    }
    bool string(string_t& v) override {
        Value value{Value::Kind::String};
        value.text = &v;
        return scalar(value);
    }
    bool binary(binary_t&) override { return fail("unexpected binary value"); }

    bool start_object(std::size_t) override { return open(true); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_array() override { return close(); }

    bool key(string_t& k) override {
        if (depth_ != 1) {
            return true;  // inside a skipped value
        }
        pending_ = std::nullopt;
        for (std::size_t i = 0; i < kFields.size(); ++i) {
            if (kFields[i].key == k) {
                if (seen_[i]) {
                    return fail("duplicate field `" + k + "`");
                }
                pending_ = i;
                return true;
            }
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& e) override {
        return fail(e.what());
    }

  private:
    struct Value {
        enum class Kind { Null, Other, Integer, Unsigned, Float, String } kind = Kind::Null;
        std::int64_t integer = 0;
        std::uint64_t unsigned_value = 0;
        double floating = 0.0;
        std::string* text = nullptr;
    };

    bool fail(std::string message) {
        if (error.empty()) {
            error = std::move(message);
        }
        return false;
    }

    bool open(bool object) {
        if (depth_ == 0) {
            is_object_ = object;
            depth_ = 1;
            return true;
        }
        if (depth_ == 1 && (!is_object_ || pending_)) {
            return fail("invalid type: expected a text or a number");
        }
        ++depth_;
        return true;
    }

    bool close() {
        --depth_;
        if (depth_ > 0) {
            return true;
        }
        done_ = true;
        if (is_object_) {
            for (std::size_t i = 0; i < kFields.size(); ++i) {
                if (kFields[i].required && !seen_[i]) {
                    return fail("missing field `" + std::string(kFields[i].key) + "`");
                }
            }
            if (!seen_[7]) {
                result.Wavelength = default_wavelength();
            }
            return true;
        }
        if (next_index_ != kFields.size()) {
            return fail("invalid length " + std::to_string(next_index_) + ", expected 11 values");
        }
        return true;
    }

    bool scalar(const Value& value) {
        if (depth_ == 0) {
            return fail("invalid type: expected an object or an array");
        }
        if (depth_ > 1) {
            return true;
        }
        std::size_t index = 0;
        if (is_object_) {
            if (!pending_) {
                return true;  // value of an unknown key
            }
            index = *pending_;
            pending_ = std::nullopt;
        } else {
            if (next_index_ >= kFields.size()) {
                return fail("invalid length, expected 11 values");
            }
            index = next_index_++;
        }
        seen_[index] = true;
        return assign(index, value);
    }

    bool assign(std::size_t index, const Value& value) {
        using Kind = Value::Kind;
        switch (kFields[index].type) {
            case FieldType::Text:
                if (value.kind != Kind::String) {
                    return fail("invalid type for `" + std::string(kFields[index].key) +
                                "`: expected a string");
                }
                *text_field(result, index) = *value.text;
                return true;
            case FieldType::Number:
                if (value.kind == Kind::Float) {
                    result.ExposureTimeMs = value.floating;
                } else if (value.kind == Kind::Integer) {
                    result.ExposureTimeMs = static_cast<double>(value.integer);
                } else if (value.kind == Kind::Unsigned) {
                    result.ExposureTimeMs = static_cast<double>(value.unsigned_value);
                } else {
                    return fail("invalid type for `ExposureTimeMs`: expected a number");
                }
                return true;
            case FieldType::Count:
                if (value.kind == Kind::Unsigned &&
                    value.unsigned_value <= std::numeric_limits<std::uint32_t>::max()) {
                    result.NumberOfAverages = static_cast<std::uint32_t>(value.unsigned_value);
                    return true;
                }
                if (value.kind == Kind::Integer && value.integer >= 0 &&
                    value.integer <= std::numeric_limits<std::uint32_t>::max()) {
                    result.NumberOfAverages = static_cast<std::uint32_t>(value.integer);
                    return true;
                }
                return fail(
                    "invalid value for `NumberOfAverages`: expected an integer from 0 to "
                    "4294967295");
        }
        return false;
    }

    int depth_ = 0;
    bool is_object_ = false;
    bool done_ = false;
    std::optional<std::size_t> pending_;
    std::size_t next_index_ = 0;
    std::array<bool, 11> seen_{};
};

std::expected<std::string, std::string> json_string(const std::string& text) {
    try {
        return Json(text).dump(-1, ' ', false, Json::error_handler_t::strict);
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
    if (magnitude == 0.0 || (magnitude >= 1e-5 && magnitude < 1e16)) {
        auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                       std::chars_format::fixed);
        std::string text(buffer.data(), end);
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
    const auto first_digit = exponent.find_first_not_of('0');
    exponent = first_digit == std::string::npos ? "0" : exponent.substr(first_digit);
    return mantissa + "e" + sign + exponent;
}

std::expected<std::string, std::string> metadata_to_json(const Metadata& m) {
    std::string out = "{";
    bool first = true;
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
    // The JSON library would silently skip a byte-order mark; a header line never carries one.
    if (text.starts_with("\xEF\xBB\xBF")) {
        return std::unexpected(std::string("expected value at line 1 column 1"));
    }
    MetadataSax sax;
    const bool parsed = Json::sax_parse(text, &sax, Json::input_format_t::json, true, false);
    if (!parsed || !sax.finished_ok()) {
        return std::unexpected(sax.error.empty() ? std::string("invalid JSON") : sax.error);
    }
    return std::move(sax.result);
}

}  // namespace tarmel
