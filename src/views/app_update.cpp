#include "views/app_update.h"

#include <utility>

#include "model/main_panel_saving.h"
#include "platform/fatal.h"
#include "ui/fonts.h"
#include "ui/keys.h"
#include "ui/theme.h"
#include "ui/widgets.h"
#include "views/dialogs.h"
#include "views/update_notice.h"

namespace tarmel {

namespace {

void draw(const std::function<void(App&)>& page, App& app) {
    if (page) {
        page(app);
    }
}

}  // namespace

void draw_pages(App& app, const Pages& pages) {
    draw(pages.top_panel, app);
    switch (app.tab) {
        case Tab::First:
            draw(pages.main_page, app);
            return;
        case Tab::Second:
            draw(pages.band_monitoring_page, app);
            return;
        case Tab::Third: {
            draw(pages.icon_bar, app);
            draw(pages.loaddata_side_panel, app);
            ui::Panel central = ui::Panel::central_without_scrolling();
            draw(pages.load_data_central_panel, app);
            return;
        }
        case Tab::Fourth:
            draw(pages.about_page, app);
            return;
    }
    fatal("Unexpected index");
}

KeySnapshot key_snapshot() {
    KeySnapshot keys;
    keys.ctrl = ui::modifiers().ctrl;
    for (std::size_t i = 0; i < kKeyCount; ++i) {
        const Key key = static_cast<Key>(i);
        // A held key must not repeat a measurement or a toggle in every frame.
        if (ui::key_pressed(key)) {
            keys.press(key);
        }
    }
    return keys;
}

App new_app(Services services) {
    ui::set_theme(ui::Theme::Dark);
    if (auto fonts = ui::build_fonts(); !fonts) {
        // The fonts are built into the program; without them no text can be drawn.
        fatal(fonts.error());
    }
    App app = App::start(std::move(services));
    app.dark_mode = true;
    return app;
}

FrameEffects update(App& app, bool close_requested, const Pages& pages) {
    const FrameInput input{.keys = key_snapshot(), .close_requested = close_requested};
    const FrameDialogs dialogs{
        .exit_confirmation = exit_confirmation_window,
        .connection_warning = connection_warning_window,
        .update_notice = show_update_window,
        .freeze_warning = freeze_warning_window,
    };
    const FrameEffects effects = frame_update_model(app, input, dialogs);
    ui::set_cursor(effects.pointer == PointerShape::Progress ? ui::Cursor::Progress
                                                             : ui::Cursor::Default);
    // The shortcuts above read the field's focus of the last frame; only a field drawn in this
    // frame may claim it again, so a page without one never swallows Space.
    app.text_input_focused = false;
    draw_pages(app, pages);
    // Served after the pages, whatever they drew: a capture keeps its mode locked in the frame
    // that writes it, and its rows reach the file while the multi-spectra block is closed,
    // hidden or on another page.
    service_multi_requests(app, frame_clock_seconds(app));
    return effects;
}

}  // namespace tarmel
