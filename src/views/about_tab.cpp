/*
 * Draws a page with the app version, the update state, contact links and a footer image, rebuilt
 * from the app's state on every call. The page function reads the drawing area once and passes it
 * down, so the spacing of the central panel and the height of the footer follow the same window
 * size. Clicks are handled where the item is drawn: addresses and mail go to the desktop service,
 * and the update checkbox writes the configuration and saves it. The update wording comes from a
 * separate function that needs only a status, a configuration and a clock, not the page.
 */
#include "views/about_tab.h"

#include <fmt/format.h>

#include "model/app.h"
#include "model/config.h"
#include "model/updates.h"
#include "platform/log.h"
#include "platform/text.h"
#include "ui/fonts.h"
#include "ui/images.h"
#include "ui/strip.h"
#include "ui/widgets.h"
#include "views/pages.h"

#ifndef TARMEL_VENDOR_WEBSITE
// Each default in this group applies only when the build defines no value of its own. A
// replacement has to be a string literal, since the constants below are views of it.
#define TARMEL_VENDOR_WEBSITE "https://www.example.com/"
#endif
#ifndef TARMEL_VENDOR_PHONE
#define TARMEL_VENDOR_PHONE "+00 000 000 00 00"
#endif
#ifndef TARMEL_VENDOR_SUPPORT_MAIL
#define TARMEL_VENDOR_SUPPORT_MAIL "support@example.com"
#endif
#ifndef TARMEL_VENDOR_NETWORK_PAGE
#define TARMEL_VENDOR_NETWORK_PAGE "https://network.example.com/company/vesk"
#endif
#ifndef TARMEL_VENDOR_VIDEO_CHANNEL
#define TARMEL_VENDOR_VIDEO_CHANNEL "https://video.example.com/@vesk"
#endif

namespace tarmel {

const std::string_view VENDOR_WEBSITE = TARMEL_VENDOR_WEBSITE;
const std::string_view VENDOR_PHONE = TARMEL_VENDOR_PHONE;
const std::string_view VENDOR_SUPPORT_MAIL = TARMEL_VENDOR_SUPPORT_MAIL;
const std::string_view VENDOR_NETWORK_PAGE = TARMEL_VENDOR_NETWORK_PAGE;
const std::string_view VENDOR_VIDEO_CHANNEL = TARMEL_VENDOR_VIDEO_CHANNEL;

namespace {

constexpr const char* kLogTarget = "Tarmel::about_tab";
constexpr float kContactTextSize = 15;

// The web-site address as the page shows it: without its final slash.
std::string_view website_shown() {
    // The view refers to static text, so it stays valid after the return. At most one slash is
    // removed, and text without one is returned unchanged.
    std::string_view site = VENDOR_WEBSITE;
    if (site.ends_with('/')) {
        site.remove_suffix(1);
    }
    return site;
}

void open_url(App& app, std::string_view address) {
    // Without a desktop service a click has no effect.
    if (app.services.desktop) {
        app.services.desktop->open_url(address);
    }
}

// A label of spaces struck through: a horizontal line of that width.
void rule() {
    ui::label(std::string(75, ' '), {.strike = true});
}

void about_contents(App& app, float height) {
    // The top space scales with the window: a height of 750 gives 100.
    ui::space(height / 7.5f);
    const std::string version = fmt::format("App Version: {}", APP_VERSION);
    if (app.available_update) {
        const UpdateData& entry = *app.available_update;
        // The version is plain here because the update line below carries the emphasis; in the
        // other branch it is bold itself.
        ui::label(version, {.size = 15});
        ui::space(15);
        // The version comes from the network: a line break in it must not start a line of its own.
        ui::label(fmt::format("New Update Available: {}", display_text(entry.latest_version)),
                  {.bold = true});
        ui::space(2);
        if (ui::button("Go to downlaod page", {.min_size = {150, 22},
                                               .fill = ui::rgb(164, 29, 33),
                                               .font = {.style = ui::FontStyle::Bold}})) {
            open_release_address(app.services.desktop.get(), entry.manual_download);
        }
    } else {
        ui::label(version, {.size = 15, .bold = true});
        ui::space(15);
        // The clock is dereferenced without a check, so it must be set whenever no update is
        // available.
        ui::label(update_status_line(app.update_status, app.config, *app.services.clock),
                  {.size = 11});
    }
    if (app.config) {
        ui::space(10);
        // The box shows the opposite of the stored flag, so a local copy is flipped and inverted
        // back on a change. With ignore_updates false the box is ticked; a click makes weekly
        // false and stores true.
        bool weekly = !app.config->ignore_updates;
        if (ui::checkbox("Automatically check for weekly updates", weekly)) {
            // Governs the next start; this run's status line stays as start-up left it.
            app.config->ignore_updates = !weekly;
            save_config(app.services.app_data_dir, *app.config);
        }
    }
    ui::space(10);
    rule();
    ui::space(10);
    if (ui::link(fmt::format("🌐 {}", website_shown()), {.size = kContactTextSize})) {
        // Adding the slash back gives the opened address exactly one, whether or not the
        // configured text had it.
        open_url(app, fmt::format("{}/", website_shown()));
    }
    ui::label(fmt::format("📞 {}", VENDOR_PHONE), {.size = kContactTextSize});
    if (ui::link(fmt::format("📧 {}", VENDOR_SUPPORT_MAIL), {.size = kContactTextSize})) {
        open_mail_app(app);
    }
    ui::space(10);
    rule();
    ui::space(10);
}

void about_icon_links(App& app) {
    if (ui::link(ui::utf8(ui::kIconNetwork), {.size = 30})) {
        open_url(app, VENDOR_NETWORK_PAGE);
    }
    if (ui::link(ui::utf8(ui::kIconVideo), {.size = 30})) {
        open_url(app, VENDOR_VIDEO_CHANNEL);
    }
}

void about_central_panel(App& app, ImVec2 area) {
    // Lives to the end of the function, so the contents and the icon links both stop taking input
    // while the exit dialog is open.
    ui::DisabledScope disabled(app.exit_dialog_open);
    {
        // Centred across only: the block starts at the top, below its own space of h / 7.5. Centred
        // along the height too, it would sink under the footer panel, which covers the lower
        // third, and take the icon links below it along.
        auto block = ui::Layout::top_down_centered("about_contents");
        about_contents(app, area.y);
    }
    ui::Strip strip("about_icon_links", ui::StripDirection::LeftToRight, {0.48f, 0.52f});
    // The empty first cell pushes the links towards the middle of the row.
    strip.empty();
    strip.cell([&] { about_icon_links(app); });
}

void about_footer_image(ImVec2 area) {
    ImVec2 size{0, 0};
    if (const auto texture = ui::texture(kFooterImage)) {
        const ImVec2 natural(static_cast<float>(texture->width),
                             static_cast<float>(texture->height));
        // The limit is the full width and a third of the height, the same third that the page
        // gives the footer panel. At 1200 by 750 the image has to fit into 1200 by 250.
        size = ui::fit_size(natural, ImVec2(area.x, area.y / 3));
    }
    ui::image(kFooterImage, size);
}

void about_bottom_panel(ImVec2 area) {
    auto column = ui::Layout::bottom_up_centered("about_footer");
    about_footer_image(area);
}

}  // namespace

// Takes the status as a plain integer, so values outside the enumeration are accepted and end in
// the checks after the switch.
std::string update_status_line(std::int32_t status, const std::optional<Config>& config,
                               platform::Clock& clock) {
    switch (status) {
        case static_cast<std::int32_t>(UpdateCheckStatus::Checked):
            return "Up to date";
        case static_cast<std::int32_t>(UpdateCheckStatus::NotDue): {
            if (config) {
                // Both a configuration and a day count are needed; if either is absent, the
                // general sentence below is used. A count of 1 gives "1 day", while 0 and 3 give
                // "0 days" and "3 days".
                if (const auto days = days_until_update_check(*config, clock)) {
                    return fmt::format("Next update check in {} day{}", *days,
                                       *days == 1 ? "" : "s");
                }
            }
            return "Software will automatically check for updates next week";
        }
        case static_cast<std::int32_t>(UpdateCheckStatus::NoConnection):
            return "Failed to check for updates due to connection error";
        default:
            break;
    }
    // Compares by number, so a status at or below this one without a case of its own gets the
    // general failure text. The switch has to come first to keep the more specific messages.
    if (status <= static_cast<std::int32_t>(UpdateCheckStatus::HttpStatusError)) {
        return "Failed to check for updates";
    }
    // Ignored, a configuration error, or a value no check gives.
    return "";
}

void open_mail_app(App& app) {
    if (!app.services.desktop) {
        return;
    }
    const auto started =
        app.services.desktop->open_mail(fmt::format("mailto:{}", VENDOR_SUPPORT_MAIL));
    // A failed start is only logged; the page itself shows nothing of it.
    if (!started) {
        TLOG_ERROR(kLogTarget, "Failed to open mail app: {}", started.error());
    }
}

void about_page(App& app) {
    const ImVec2 area = ui::drawing_area();
    {
        // The inner braces end this panel before the bottom one is created.
        ui::Panel central = ui::Panel::central();
        about_central_panel(app, area);
    }
    // Added after the central panel, so it lies over that panel's lower third.
    ui::Panel bottom = ui::Panel::bottom("about_bottom_panel", area.y / 3);
    about_bottom_panel(area);
}

}  // namespace tarmel
