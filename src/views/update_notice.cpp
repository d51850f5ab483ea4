#include "views/update_notice.h"

#include "model/app.h"
#include "model/config.h"
#include "model/updates.h"
#include "views/dialogs.h"

namespace tarmel {

namespace {

// Either answer to the notice counts as a successful look at the release list; whatever "Don't
// show again" holds is stored with it.
void stamp_config(App& app) {
    if (app.config) {
        save_config(app.services.app_data_dir, *app.config, rfc3339_now(*app.services.clock));
    }
}

}  // namespace

ui::WindowOptions update_window_options(bool dark_mode, ImVec2 area) {
    ui::WindowOptions options = dialog_window_options(DialogKind::UpdateNotice, dark_mode);
    options.default_size = {area.x / 4, area.y / 3};
    options.max_height = area.y / 3;
    return options;
}

void show_update_window(App& app) {
    ui::Window window(dialog_window_name(DialogKind::UpdateNotice),
                      update_window_options(app.dark_mode, ui::drawing_area()));
    update_window_contents(app);
}

void update_window_contents(App& app) {
    // The frame update opens the notice only with an entry; a failed check is reported on the
    // About page instead.
    if (!app.available_update) {
        return;
    }
    const UpdateData& entry = *app.available_update;
    // The contents are taller than a third of a small window; rather than cut off the checkbox
    // and the release notes, the notice scrolls.
    ui::ScrollArea scroll("update_notice_scroll");
    auto column = ui::Layout::centered("update_notice_contents");
    ui::space(30);
    ui::label("New Update Available", {.size = 15, .bold = true});
    ui::space(25);
    if (ui::button("Go to download page", {.min_size = {150, 30}, .fill = ui::rgb(82, 15, 17)})) {
        open_release_address(app.services.desktop.get(), entry.manual_download);
        stamp_config(app);
    }
    ui::space(5);
    if (ui::button("Close", {.min_size = {120, 25}})) {
        app.update_window_closed = true;
        stamp_config(app);
    }
    ui::space(10);
    if (app.config) {
        // Reaches the file with the next stamp, not by itself.
        ui::checkbox("Don't show again", app.config->ignore_updates);
        ui::hover_text("You can change this later on the 'About' tab");
    }
    if (entry.changelog) {
        ui::space(20);
        ui::separator();
        ui::space(15);
        ui::label("See what's new:");
        if (ui::link("Read the release notes")) {
            open_release_address(app.services.desktop.get(), *entry.changelog);
        }
    }
    ui::space(20);
}

}  // namespace tarmel
