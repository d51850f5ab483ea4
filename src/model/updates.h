#pragma once

// The weekly look at the vendor's release list: the outcome codes, the check itself and opening
// the pages the list names. The list's records live in release_list.h, the request in
// http_client.h.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/http_client.h"
#include "model/release_list.h"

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

// Chosen at build time (TARMEL_RELEASE_LIST_URL); tests point the check at a loopback server.
extern const std::string_view UPDATE_LIST_URL;
// The earlier name of the same address, kept so that existing callers still build.
inline const std::string_view& DEFAULT_RELEASE_LIST_URL = UPDATE_LIST_URL;

struct UpdateCheckOutcome {
    std::optional<UpdateData> update;  // only ever present together with Checked
    UpdateCheckStatus status = UpdateCheckStatus::RequestFailed;
};

// Fetches the release list once and looks for an entry of this program with another version.
UpdateCheckOutcome check_for_updates(const std::string& url, const HttpTimeouts& timeouts = {});

// Opens a page the release list names (download page, release notes) in the browser when it is an
// http or https address in printable ASCII without blanks; anything else (a control character, a
// blank, an invisible or reordering character, a letter outside ASCII, another scheme) is ignored
// and logged at warn level. Without a desktop (`nullptr`) nothing opens.
void open_release_address(platform::DesktopServices* desktop, std::string_view address);

}  // namespace tarmel
