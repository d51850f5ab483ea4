/*
 * Reads the release list from JSON text, picks the entry that counts as an update for this
 * program, and formats the list for the log. Parsing goes from the outer record to its array and
 * then to each entry, whose values `set_field` stores by index. The first error at any level
 * refuses the whole list, so callers get either all entries or a reason.
 */
#include "model/release_list.h"

#include <fmt/format.h>
#include <array>

#include "model/strict_json.h"
#include "platform/text.h"

namespace tarmel {

namespace {

using strict_json::Node;

// The order is tied to the indices in `set_field`: 0 to 4 are the required texts, 5 and 6 the
// optional ones. The flag marks a field as optional.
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
    // A null in an optional field leaves the member without a value, just as a missing key does.
    // In a required field it falls through to the type error.
    if (spec.optional && v.kind == Node::Kind::Null) {
        return {};
    }
    if (v.kind != Node::Kind::String) {
        return std::unexpected(
            fmt::format("invalid type: {}, expected {} for \"{}\"", strict_json::kind_name(v.kind),
                        spec.optional ? "an optional string" : "a string", spec.name));
    }
    // Must list the required members in the order of `ENTRY_FIELDS`, because the field index
    // selects the pointer; index 2, say, stores `latest_version`.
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

// An empty array is valid and gives an empty list.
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

// The wrapper keeps an absent text distinct from one that is present but empty.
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
    // The callback ignores the index because `LIST_FIELDS` holds a single field.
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
        // Versions are compared as text, not ordered. An entry equal to ours is passed over and
        // the search goes on, so with 1.0.2 running, entries 1.0.2 and then 1.0.1 of this program
        // yield 1.0.1.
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
        // The separator goes before each entry but the first, so an empty list prints as a bare
        // pair of brackets.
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
