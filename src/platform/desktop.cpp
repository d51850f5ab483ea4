#include "platform/desktop.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "platform/log.h"
#include "platform/process.h"
#include "platform/text.h"
#include "textbase/ascii.h"

namespace tarmel::platform {

namespace {

constexpr std::string_view log_target = "Tarmel::desktop";

bool has_scheme(std::string_view address, std::string_view scheme) {
    return address.size() > scheme.size() && address[scheme.size()] == ':' &&
           textbase::ascii::starts_with_ignoring_case(address, scheme);
}

std::optional<std::filesystem::path> ask_zenity(std::vector<std::string> argv) {
    auto result = run_and_capture(argv);
    if (!result) {
        TLOG_ERROR(log_target, "{}", result.error());
        return std::nullopt;
    }
    // zenity ends with 1 on cancel and prints nothing; anything else but 0 is a failure.
    if (result->exit_status == 1) {
        return std::nullopt;
    }
    if (result->exit_status != 0) {
        TLOG_ERROR(log_target, "The file dialog failed with status {}.", result->exit_status);
        return std::nullopt;
    }
    std::string& path = result->standard_output;
    if (path.ends_with('\n')) {
        path.pop_back();
    }
    if (path.empty()) {
        return std::nullopt;
    }
    return std::filesystem::path(path);
}

}  // namespace

bool is_openable_address(std::string_view address) {
    return is_printable_ascii(address) &&
           (has_scheme(address, "mailto") || is_web_address(address));
}

bool is_web_address(std::string_view address) {
    // A line break or a blank would reach the browser as part of the address, and an invisible
    // or reordering character would make it read as another one; no real address holds either.
    if (!is_printable_ascii(address)) {
        return false;
    }
    for (std::string_view scheme : {"http", "https"}) {
        if (has_scheme(address, scheme)) {
            auto rest = address.substr(scheme.size() + 1);
            return rest.starts_with("//") && rest.size() > 2;
        }
    }
    return false;
}

XdgDesktop::~XdgDesktop() {
    reap_finished();
}

std::optional<std::filesystem::path> XdgDesktop::pick_file() {
    return ask_zenity({"zenity", "--file-selection"});
}

std::optional<std::filesystem::path> XdgDesktop::pick_folder() {
    return ask_zenity({"zenity", "--file-selection", "--directory"});
}

void XdgDesktop::open_url(std::string_view url) {
    if (!is_printable_ascii(url)) {
        TLOG_WARN(log_target, "Refused to open {}: it holds control characters or blanks.",
                  debug_text(url));
        return;
    }
    if (!is_openable_address(url)) {
        TLOG_WARN(log_target, "Refused to open {}: only http, https and mailto addresses open.",
                  debug_text(url));
        return;
    }
    if (auto started = launch(url); !started) {
        TLOG_ERROR(log_target, "{}", started.error());
    }
}

std::expected<void, std::string> XdgDesktop::open_mail(std::string_view mailto) {
    if (!has_scheme(mailto, "mailto")) {
        return std::unexpected(
            fmt::format("Refused to open {}: not a mail address.", debug_text(mailto)));
    }
    return launch(mailto);
}

std::expected<void, std::string> XdgDesktop::launch(std::string_view address) {
    reap_finished();
    // The browser may outlive the launcher by hours; the GUI must not wait for either.
    auto pid = spawn_detached({"xdg-open", std::string(address)});
    if (!pid) {
        return std::unexpected(pid.error());
    }
    launched_.push_back(*pid);
    return {};
}

void XdgDesktop::reap_finished() {
    std::erase_if(launched_, [](int pid) { return reap(pid); });
}

}  // namespace tarmel::platform
