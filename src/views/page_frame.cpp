/*
 * Draws the shell around the pages: the top bar with tabs and status, the icon bar, and the
 * settings panel beside the central one. Controls write straight into App, so a click on a tab or
 * on the fold button already counts for whatever is drawn after it in the same frame. Panels,
 * layouts and disabled scopes are local objects that last until their block ends, so declaration
 * order and braces decide what lies inside what.
 */
#include "views/page_frame.h"

#include <array>

#include "model/app.h"
#include "model/main_panel_saving.h"
#include "platform/fatal.h"
#include "ui/images.h"
#include "ui/theme.h"
#include "ui/widgets.h"
#include "views/band_monitoring_tab.h"
#include "views/loaddata_tab.h"
#include "views/main_panel.h"
#include "views/panels.h"
#include "views/save_options_panel.h"

namespace tarmel {

namespace {

constexpr std::string_view kStopBandMonitoring = "Stop Band Monitoring to switch between tabs";

// The key texts of the four tabs, in tab order.
constexpr std::array<std::string_view, 4> kTabKeys = {"Ctrl+F1", "Ctrl+F2", "Ctrl+F3", "Ctrl+F4"};

// tab_bar_disabled tests the same three flags itself, so a new modal flag has to be added in both
// places to lock the tabs and the icon bar together.
bool modal_open(const App& app) {
    return app.show_connection_warning || app.exit_dialog_open || app.freeze_warning_pending;
}

bool band_monitoring_running(const App& app) {
    return app.band_monitoring.running;
}

void tab(App& app, Tab which) {
    if (ui::selectable(tab_text(which), app.tab == which)) {
        app.tab = which;
    }
}

void page_tab(App& app, Tab which) {
    tab(app, which);
    // Modal windows lock the bar too, and this reason would be wrong for them, so the text is
    // attached only during a run.
    if (band_monitoring_running(app)) {
        ui::hover_text(kStopBandMonitoring, ui::HoverWhen::WhileDisabled);
    }
    // The enumerator's value is the index, without a bounds check, so Tab has to number the pages
    // 0 to 3 in the order of kTabKeys.
    ui::shortcut_hint(kTabKeys[static_cast<std::size_t>(which)]);
}

}  // namespace

std::string settings_panel_id(Tab tab) {
    return std::string(tab_debug_name(tab)) + "_left_panel";
}

std::string icon_bar_id(Tab tab) {
    return std::string(tab_debug_name(tab)) + "_left_panel_1";
}

// A paused run still counts as running here, whereas side_panel_toggle_enabled lets a paused run
// go.
bool tab_bar_disabled(const App& app) {
    return app.show_connection_warning || band_monitoring_running(app) || app.exit_dialog_open ||
           app.freeze_warning_pending;
}

bool device_tabs_enabled(const App& app) {
    return !app.connected || app.has_calibration;
}

bool side_panel_toggle_enabled(const App& app) {
    const bool band_busy = app.band_monitoring.running && !app.band_monitoring.paused;
    return !band_busy && !app.multi_running;
}

void device_tabs(App& app, bool enabled) {
    ui::DisabledScope disabled(!enabled);
    for (const Tab which : {Tab::Second, Tab::Third}) {
        tab(app, which);
        // A run is named first because it locks the whole bar, calibrated or not; under a modal
        // window alone, a calibrated device gets neither text.
        if (band_monitoring_running(app)) {
            ui::hover_text(kStopBandMonitoring, ui::HoverWhen::WhileDisabled);
        } else if (app.connected && !app.has_calibration) {
            ui::hover_text("Device missing x-axis", ui::HoverWhen::WhileDisabled);
        }
        ui::shortcut_hint(kTabKeys[static_cast<std::size_t>(which)]);
    }
}

void tab_bar(App& app) {
    ui::DisabledScope disabled(tab_bar_disabled(app));
    page_tab(app, Tab::First);
    device_tabs(app, device_tabs_enabled(app));
    page_tab(app, Tab::Fourth);
}

void waiting_indicator() {
    // Right to left: the spinner ends up at the right end of the row.
    ui::spinner();
    ui::label("Waiting for device");
}

void status_indicator(App& app) {
    ui::space(10);
    if (app.waiting_for_device) {
        waiting_indicator();
    }
    const SaveOptions& o = app.save_options;
    const double now = frame_clock_seconds(app);
    // The pages report separate outcomes but share status_dismissed, so dismissing one message
    // sets the flag that the other pages read too.
    switch (app.tab) {
        case Tab::First: {
            const SaveResult result = main_panel_save_result(app);
            save_status_line(result.saved_at, result.failed, o.status_dismissed, now);
            return;
        }
        case Tab::Second:
            save_status_line(o.bm_saved_at, o.bm_failed, o.status_dismissed, now);
            return;
        case Tab::Third: {
            const ImportedData& imported = app.imported;
            load_status_line(imported.loaded_at, imported.load_failed, o.status_dismissed,
                             imported.status_text, now);
            return;
        }
        case Tab::Fourth:
            return;
    }
    fatal("Unexpected index");
}

void top_panel(App& app) {
    ui::Panel panel = ui::Panel::top(kTopPanelId, kTopBarMinHeight);
    auto row = ui::Layout::horizontal("top_row");
    tab_bar(app);
    auto status = ui::Layout::right_to_left("status_area");
    status_indicator(app);
}

void side_panel_toggle(App& app, bool enabled) {
    ui::DisabledScope disabled(!enabled);
    // Taken before the click can flip the flag, so the arrow and the hover text agree within the
    // frame.
    const bool shown = app.side_panel_shown;
    if (ui::selectable(shown ? " ⏴ " : " ⏵ ", shown, {.font = {.size = 18}})) {
        app.side_panel_shown = !app.side_panel_shown;
    }
    ui::hover_key(shown ? "Hide" : "Show", "Ctrl+H");
}

void theme_switch(App& app) {
    ui::space(10);
    if (app.dark_mode) {
        if (ui::button("☀", {.font = {.size = 15}})) {
            // The toolkit's theme and App's flag change together: the plots choose their trace
            // colours by dark_mode, so setting only one would mix the two themes.
            ui::set_theme(ui::Theme::Light);
            app.dark_mode = false;
        }
        ui::hover_text("Switch to light mode", ui::HoverWhen::WhileEnabled);
    } else {
        if (ui::button("🌙", {.font = {.size = 15}})) {
            ui::set_theme(ui::Theme::Dark);
            app.dark_mode = true;
        }
        ui::hover_text("Switch to dark mode", ui::HoverWhen::WhileEnabled);
    }
}

void icon_bar(App& app) {
    ui::Panel panel = ui::Panel::left(icon_bar_id(app.tab), kIconBarWidth);
    ui::DisabledScope disabled(modal_open(app));
    // Every page's embedded images need the loaders; after the first frame this costs nothing.
    ui::install_image_loaders();
    {
        // The braces end this layout before the one anchored to the bottom starts; without them
        // the theme switch would be nested in the upper column.
        auto top = ui::Layout::top_down_centered("icon_bar_top");
        ui::space(10);
        side_panel_toggle(app, side_panel_toggle_enabled(app));
    }
    auto bottom = ui::Layout::bottom_up_centered("icon_bar_bottom");
    ui::space(10);
    theme_switch(app);
}

void main_side_panel(App& app) {
    if (!app.side_panel_shown) {
        return;
    }
    ui::Panel panel = ui::Panel::left(settings_panel_id(app.tab), kSettingsPanelWidth);
    main_side_panel_body(app);
}

void main_page(App& app) {
    icon_bar(app);
    main_side_panel(app);
    ui::Panel central = ui::Panel::central_without_scrolling();
    main_central_panel(app);
}

void band_monitoring_page(App& app) {
    icon_bar(app);
    if (app.side_panel_shown) {
        ui::Panel panel = ui::Panel::left(settings_panel_id(app.tab), kSettingsPanelWidth);
        band_monitoring_side_panel(app);
    }
    ui::Panel central = ui::Panel::central_without_scrolling();
    band_monitoring_central_panel(app);
}

// Unlike main_page, this draws neither the icon bar nor the central panel, so the caller has to
// draw both around it.
void loaddata_side_panel(App& app) {
    if (!app.side_panel_shown) {
        return;
    }
    ui::Panel panel = ui::Panel::left(settings_panel_id(app.tab), kSettingsPanelWidth);
    load_data_side_panel(app);
}

}  // namespace tarmel
