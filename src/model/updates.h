#pragma once

// The weekly look at the vendor's release list: the list's records, the outcome codes and the one
// blocking HTTP GET that fetches it.

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarmel::platform {
class DesktopServices;
}

namespace tarmel {

// Outcome of the start-up check; App keeps it as a signed 32-bit number, so the values are fixed.
enum class UpdateCheckStatus : std::int32_t {
    NotDue = 2,
    Ignored = 1,
    Checked = 0,
    ConfigError = -1,
    NoConnection = -2,
    HttpStatusError = -3,
    RequestFailed = -4,
};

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

inline constexpr std::string_view APP_VERSION = "1.0.2";
// The name under which the release list knows this program.
inline constexpr std::string_view PRODUCT_NAME = "tarmel";
// Chosen at build time (TARMEL_RELEASE_LIST_URL); tests point the check at a loopback server.
extern const std::string_view UPDATE_LIST_URL;
// The earlier name of the same address, kept so that existing callers still build.
inline const std::string_view& DEFAULT_RELEASE_LIST_URL = UPDATE_LIST_URL;

struct HttpTimeouts {
    // Until the complete response head has arrived, counted from the start of the request.
    std::chrono::milliseconds response_head{30000};
    // For the body, counted from the moment the head was complete.
    std::chrono::milliseconds body{30000};
};

struct UpdateCheckOutcome {
    std::optional<UpdateData> update;  // only ever present together with Checked
    UpdateCheckStatus status = UpdateCheckStatus::RequestFailed;
};

// Fetches the release list once and looks for an entry of this program with another version.
UpdateCheckOutcome check_for_updates(const std::string& url, const HttpTimeouts& timeouts = {});

// Strict reading of a release list: doubled keys, missing required keys, wrong types, a byte-order
// mark and trailing text are all refused; the error text explains why.
std::expected<UpdateList, std::string> parse_update_list(std::string_view text);

// The first entry of this program whose version text differs from ours (older ones count too).
std::optional<UpdateData> select_update(const UpdateList& list);

// The list written out for the log: UpdateList { applications: [UpdateData { ... }] }.
std::string debug_string(const UpdateList& list);

// "404 Not Found": the code and the standard reason phrase (only the code when it has none).
std::string status_text(long code);

// Opens a page the release list names (download page, release notes) in the browser when it is an
// http or https address; anything else is ignored and logged at warn level. Without a desktop
// (`nullptr`) nothing opens.
void open_release_address(platform::DesktopServices* desktop, std::string_view address);

}  // namespace tarmel
