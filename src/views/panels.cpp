/*
 * Fills the central area of a page with the logo while the page's flag asks for it, and otherwise
 * with its plot framed by margins. The per-page functions differ only in the plot they hand to
 * central_body and in the help cell. The flag is looked up from app.tab, so that has to match the
 * page being drawn.
 */
#include "views/panels.h"

#include <string>

#include "model/app.h"
#include "platform/fatal.h"
#include "platform/log.h"
#include "ui/images.h"
#include "ui/strip.h"
#include "ui/widgets.h"
#include "views/band_monitoring_plots.h"
#include "views/plots.h"

namespace tarmel {

namespace {

constexpr const char* kTarget = "Tarmel::panels";

std::string debug_option(std::optional<bool> flag) {
    if (!flag) {
        return "None";
    }
    return *flag ? "Some(true)" : "Some(false)";
}

}  // namespace

void central_body(App& app, const std::function<void()>& plot, bool with_help) {
    const std::optional<bool> flag = page_logo_flag(app);
    ui::DisabledScope disabled(central_panel_disabled(app, flag));
    TLOG_TRACE(kTarget, "Attempting to unwrap Option 'flag': {}", debug_option(flag));
    // No flag counts as false, so only an explicit true brings up the logo.
    if (flag.value_or(false)) {
        TLOG_TRACE(kTarget, "Successfully to unwrapped Option 'flag': {}", debug_option(flag));
        auto column = ui::Layout::top_down_centered("logo_column");
        logo_image();
        return;
    }
    // Three sizes are given, so three cells are filled in order, blank ones included; leaving out
    // an empty() would shift the content into a margin. The inner strip follows the same rule,
    // with either branch of with_help filling its last cell.
    ui::Strip outer("central_outer", ui::StripDirection::LeftToRight, {0.002f, 0.98f, 0.01f});
    outer.empty();
    outer.cell([&] {
        ui::Strip inner("central_inner", ui::StripDirection::TopToBottom, {0.03f, 0.9f, 0.07f});
        inner.empty();
        inner.cell([&] {
            auto column = ui::Layout::top_down_centered("plot_column");
            // Calling an empty std::function would throw std::bad_function_call.
            if (plot) {
                plot();
            }
        });
        if (with_help) {
            inner.cell([] { help_cell(); });
        } else {
            inner.empty();
        }
    });
    outer.empty();
}

std::optional<bool> page_logo_flag(const App& app) {
    switch (app.tab) {
        case Tab::First:
            return app.main_shows_logo;
        case Tab::Second:
            return app.band_shows_logo;
        case Tab::Third:
            return app.loaddata_shows_logo;
        case Tab::Fourth:
            return std::nullopt;
    }
    fatal("Unexpected index");
}

// Without a device, the third tab is usable when the flag is false and greyed when it is true; the
// other tabs are greyed either way.
bool central_panel_disabled(const App& app, std::optional<bool> logo_flag) {
    const bool modal = app.exit_dialog_open || app.freeze_warning_pending;
    if (app.tab == Tab::Third) {
        // A loaded file stays readable without a device.
        return (!app.connected && logo_flag.value_or(false)) || modal;
    }
    return !app.connected || modal;
}

void main_central_panel(App& app) {
    central_body(
        app, [&] { main_plot_area(app); }, false);
}

void band_monitoring_central_panel(App& app) {
    central_body(
        app, [&] { band_time_plot(app.band_monitoring); }, true);
}

void load_data_central_panel(App& app) {
    central_body(
        app, [&] { imported_data_plot(app, app.dark_mode); }, false);
}

void help_cell() {
    const ui::Response r = ui::button("？", {.frame = false});
    if (r.hovered) {
        ui::set_cursor(ui::Cursor::Help);
    }
    ui::hover_text(kPlotNavigationHelp, ui::HoverWhen::WhileEnabled);
}

void logo_image() {
    const auto texture = ui::texture(kLogoUri);
    // Without a texture the size stays 0 by 0 and the image is still requested.
    ImVec2 size{0, 0};
    if (texture) {
        // Shrunk to the panel, never enlarged, so the whole logo stays visible.
        const ImVec2 natural(static_cast<float>(texture->width),
                             static_cast<float>(texture->height));
        const ImVec2 fitted = ui::fit_size(natural, ui::available_size());
        // A texture 600 wide that is fitted to 400 is drawn at 400; fitted to 900, it keeps 600.
        size = fitted.x < natural.x ? fitted : natural;
    }
    ui::image(kLogoUri, size);
}

}  // namespace tarmel
