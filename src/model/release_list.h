#pragma once

// The vendor's release list: its records, how it is read, which entry is an update for this
// program, and its form in the log.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarmel {

inline constexpr std::string_view APP_VERSION = "1.0.2";
// The name under which the release list knows this program.
inline constexpr std::string_view PRODUCT_NAME = "tarmel";

// One entry of the release list, fields in the list's own order (the array form relies on it).
struct UpdateData {
    std::string display_name;
    std::string project_name;
    std::string latest_version;
    std::string release_date;
    std::string manual_download;
    std::optional<std::string> direct_download;
    std::optional<std::string> changelog;

    bool operator==(const UpdateData&) const = default;
};

struct UpdateList {
    std::vector<UpdateData> applications;

    bool operator==(const UpdateList&) const = default;
};

// Strict reading of a release list: doubled keys, missing required keys, wrong types, a byte-order
// mark and trailing text are all refused; the error text explains why.
std::expected<UpdateList, std::string> parse_update_list(std::string_view text);

// The first entry of this program whose version text differs from ours (older ones count too).
std::optional<UpdateData> select_update(const UpdateList& list);

// The list written out for the log: UpdateList { applications: [UpdateData { ... }] }.
std::string debug_string(const UpdateList& list);

}  // namespace tarmel
