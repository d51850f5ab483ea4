#include "model/release_list.h"

#include <fmt/format.h>
#include <algorithm>
#include <array>

#include "model/data_text.h"
#include "model/strict_json.h"

namespace tarmel {

namespace {

using strict_json::Node;

constexpr std::array<strict_json::Field, 7> ENTRY_FIELDS{{
    {"display_name", false},
    {"project_name", false},
    {"latest_version", false},
    {"release_date", false},
    {"manual_download", false},
    {"direct_download", true},
    {"changelog", true},
}};

std::expected<void, std::string> set_field(UpdateData& d, std::size_t i, const Node& v) {
    const strict_json::Field& spec = ENTRY_FIELDS[i];
    if (spec.optional && v.kind == Node::Kind::Null) {
        return {};
    }
    if (v.kind != Node::Kind::String) {
        return std::unexpected(
            fmt::format("invalid type: {}, expected {} for \"{}\"", strict_json::kind_name(v.kind),
                        spec.optional ? "an optional string" : "a string", spec.name));
    }
    std::string* plain[] = {&d.display_name, &d.project_name, &d.latest_version, &d.release_date,
                            &d.manual_download};
    if (i < std::size(plain)) {
        *plain[i] = v.text;
    } else if (i == 5) {
        d.direct_download = v.text;
    } else {
        d.changelog = v.text;
    }
    return {};
}

std::expected<std::vector<UpdateData>, std::string> read_entries(const Node& n) {
    if (n.kind != Node::Kind::Array || !n.kept) {
        return std::unexpected(
            fmt::format("invalid type: {}, expected a sequence for \"applications\"",
                        strict_json::kind_name(n.kind)));
    }
    std::vector<UpdateData> out;
    out.reserve(n.items.size());
    for (const Node& item : n.items) {
        UpdateData d;
        auto read = strict_json::read_record(
            item, ENTRY_FIELDS, "struct UpdateData", "an entry of \"applications\"",
            [&d](std::size_t i, const Node& v) { return set_field(d, i, v); });
        if (!read) {
            return std::unexpected(read.error());
        }
        out.push_back(std::move(d));
    }
    return out;
}

// Characters that show nothing, or move or reorder the text around them, in a log line: format
// controls (U+200B ZERO WIDTH SPACE, the bidirectional marks and overrides, U+FEFF, ...), the
// spaces other than the blank, the line and paragraph separators, the C1 controls, private-use
// characters and noncharacters.
bool is_non_printing(char32_t c) {
    struct Range {
        char32_t first;
        char32_t last;
    };
    static constexpr Range ranges[] = {
        {0x80, 0xA0},       {0xAD, 0xAD},       {0x600, 0x605},      {0x61C, 0x61C},
        {0x6DD, 0x6DD},     {0x70F, 0x70F},     {0x890, 0x891},      {0x8E2, 0x8E2},
        {0x1680, 0x1680},   {0x180E, 0x180E},   {0x2000, 0x200F},    {0x2028, 0x202F},
        {0x205F, 0x2064},   {0x2066, 0x206F},   {0x3000, 0x3000},    {0xE000, 0xF8FF},
        {0xFDD0, 0xFDEF},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},    {0x110BD, 0x110BD},
        {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3},  {0x1D173, 0x1D17A},
        {0xE0001, 0xE0001}, {0xE0020, 0xE007F}, {0xF0000, 0x10FFFF},
    };
    if ((c & 0xFFFE) == 0xFFFE) {
        return true;  // U+FFFE, U+FFFF and their twins in every plane
    }
    return std::ranges::any_of(ranges, [c](const Range& r) { return c >= r.first && c <= r.last; });
}

void append_debug_text(std::string& out, std::string_view s) {
    out += '"';
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            // The reader passes only valid UTF-8; a stray byte would be shown as its value.
            const auto code_point = utf8_code_point(s, i);
            if (!code_point) {
                out += fmt::format("\\x{:02x}", c);
                ++i;
            } else if (is_non_printing(code_point->value)) {
                out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(code_point->value));
                i += code_point->length;
            } else {
                out.append(s.substr(i, code_point->length));
                i += code_point->length;
            }
            continue;
        }
        ++i;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\0':
                out += "\\0";
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    out += fmt::format("\\u{{{:x}}}", c);
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

void append_debug_optional(std::string& out, const std::optional<std::string>& s) {
    if (!s) {
        out += "None";
        return;
    }
    out += "Some(";
    append_debug_text(out, *s);
    out += ')';
}

}  // namespace

std::expected<UpdateList, std::string> parse_update_list(std::string_view text) {
    // Depth 3 keeps the list, the entries array and each entry; anything nested deeper can only
    // be a wrong type or an unknown key's value.
    auto tree = strict_json::parse(text, 3);
    if (!tree) {
        return std::unexpected(tree.error());
    }
    static constexpr strict_json::Field LIST_FIELDS[] = {{"applications", false}};
    UpdateList list;
    auto read = strict_json::read_record(
        *tree, LIST_FIELDS, "struct UpdateList", "the release list",
        [&list](std::size_t, const Node& v) -> std::expected<void, std::string> {
            auto entries = read_entries(v);
            if (!entries) {
                return std::unexpected(entries.error());
            }
            list.applications = std::move(*entries);
            return {};
        });
    if (!read) {
        return std::unexpected(read.error());
    }
    return list;
}

std::optional<UpdateData> select_update(const UpdateList& list) {
    for (const UpdateData& entry : list.applications) {
        if (entry.project_name == PRODUCT_NAME && entry.latest_version != APP_VERSION) {
            return entry;
        }
    }
    return std::nullopt;
}

std::string debug_string(const UpdateList& list) {
    std::string out = "UpdateList { applications: [";
    bool first = true;
    for (const UpdateData& d : list.applications) {
        if (!first) {
            out += ", ";
        }
        first = false;
        out += "UpdateData { display_name: ";
        append_debug_text(out, d.display_name);
        out += ", project_name: ";
        append_debug_text(out, d.project_name);
        out += ", latest_version: ";
        append_debug_text(out, d.latest_version);
        out += ", release_date: ";
        append_debug_text(out, d.release_date);
        out += ", manual_download: ";
        append_debug_text(out, d.manual_download);
        out += ", direct_download: ";
        append_debug_optional(out, d.direct_download);
        out += ", changelog: ";
        append_debug_optional(out, d.changelog);
        out += " }";
    }
    out += "] }";
    return out;
}

}  // namespace tarmel
