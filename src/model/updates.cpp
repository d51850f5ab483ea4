/*
 * Fetches the release list, turns the result into a status with an optional update, and opens
 * addresses that the list names. A transport failure returns at once with its own status; only an
 * answered request goes on to parsing and selection. Addresses are checked here before they reach
 * the desktop, and a rejected one is logged and dropped.
 */
#include "model/updates.h"

#include "platform/desktop.h"
#include "platform/fatal.h"
#include "platform/log.h"
#include "platform/text.h"

namespace tarmel {

#ifndef TARMEL_RELEASE_LIST_URL
// A definition given by the build takes precedence over this fallback.
#define TARMEL_RELEASE_LIST_URL "https://updates.example.com/download-spec-v1.json"
#endif

const std::string_view UPDATE_LIST_URL = TARMEL_RELEASE_LIST_URL;

namespace {

constexpr const char* LOG_TARGET = "Tarmel::updates";

// The outcome of a check whose request was answered: the release list in the answer's body.
UpdateCheckOutcome outcome_of_list(const std::string& body, const std::string& url) {
    // A body that does not parse ends as RequestFailed, the same status as a transport failure of
    // kind Other; only the log text tells them apart.
    auto list = parse_update_list(body);
    if (!list) {
        TLOG_WARN(LOG_TARGET, "Some problem with {}: error decoding response body: {}",
                  escaped_text(host_of(url)), escaped_text(list.error()));
        return {std::nullopt, UpdateCheckStatus::RequestFailed};
    }
    TLOG_INFO(LOG_TARGET, "Response: {}", debug_string(*list));
    // Checked means that the list was read, even when no entry was selected.
    return {select_update(*list), UpdateCheckStatus::Checked};
}

}  // namespace

UpdateCheckOutcome check_for_updates(const std::string& url, const HttpTimeouts& timeouts) {
    HttpResult fetched = http_get(url, timeouts);
    switch (fetched.failure) {
        case HttpFailure::Connect:
            TLOG_WARN(LOG_TARGET, "No internet");
            return {std::nullopt, UpdateCheckStatus::NoConnection};
        case HttpFailure::Status:
            TLOG_WARN(LOG_TARGET, "Failed to fetch the URL: {}", status_text(fetched.status));
            return {std::nullopt, UpdateCheckStatus::HttpStatusError};
        case HttpFailure::Other:
            TLOG_WARN(LOG_TARGET, "Some problem with {}: {}", escaped_text(host_of(url)),
                      escaped_text(fetched.diagnostic));
            return {std::nullopt, UpdateCheckStatus::RequestFailed};
        case HttpFailure::None:
            return outcome_of_list(fetched.body, url);
    }
    // Reached only if the failure holds a value outside its enumerators, since each case above
    // returns.
    fatal("Unexpected index");
}

void open_release_address(platform::DesktopServices* desktop, std::string_view address) {
    // The list comes from the network: it may send the user to a web page, nothing else, and
    // only to one whose address reads as what it is.
    if (!is_printable_ascii(address)) {
        TLOG_WARN(LOG_TARGET,
                  "Ignored the address {} from the release list: it holds control characters or "
                  "blanks.",
                  debug_text(address));
        return;
    }
    if (!platform::is_web_address(address)) {
        TLOG_WARN(LOG_TARGET,
                  "Ignored the address {} from the release list: only http and https addresses "
                  "are opened.",
                  debug_text(address));
        return;
    }
    // Without a desktop the checks above have still run and logged.
    if (desktop != nullptr) {
        desktop->open_url(address);
    }
}

}  // namespace tarmel
