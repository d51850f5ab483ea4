#pragma once

// The About page: the program's version, the result of the start-up update check, the switch for
// the weekly check, the vendor's contact lines and links, and the footer picture. The page function
// itself, `about_page`, is declared with the other pages in pages.h.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarmel {

struct App;
struct Config;

namespace platform {
class Clock;
}

// The vendor's contact details, chosen at build time (the TARMEL_VENDOR_* cache variables).
extern const std::string_view VENDOR_WEBSITE;
extern const std::string_view VENDOR_PHONE;
extern const std::string_view VENDOR_SUPPORT_MAIL;
extern const std::string_view VENDOR_NETWORK_PAGE;
extern const std::string_view VENDOR_VIDEO_CHANNEL;

inline constexpr std::string_view kFooterImage = "bytes://images/footer_graph.png";

// The line under the version while no release is on offer, by the start-up check's status. The day
// count until the next check is taken from `clock` at each call, so it falls while the program
// runs.
std::string update_status_line(std::int32_t status, const std::optional<Config>& config,
                               platform::Clock& clock);

// Starts the default mail application with a new message to the support address. A helper that
// cannot be started is logged; the page carries on.
void open_mail_app(App& app);

}  // namespace tarmel
