#include "views/app_update.h"

#include <GLFW/glfw3.h>
#include <imgui.h>

#include <utility>

#include "model/main_panel_saving.h"
#include "platform/fatal.h"
#include "ui/fonts.h"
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

void draw_page(App& app, const Pages& pages) {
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
}

}  // namespace

int glfw_key_code(Key key) {
    switch (key) {
        case Key::Escape:
            return GLFW_KEY_ESCAPE;
        case Key::Space:
            return GLFW_KEY_SPACE;
        case Key::Q:
            return GLFW_KEY_Q;
        case Key::S:
            return GLFW_KEY_S;
        case Key::M:
            return GLFW_KEY_M;
        case Key::H:
            return GLFW_KEY_H;
        case Key::F:
            return GLFW_KEY_F;
        case Key::F1:
            return GLFW_KEY_F1;
        case Key::F2:
            return GLFW_KEY_F2;
        case Key::F3:
            return GLFW_KEY_F3;
        case Key::F4:
            return GLFW_KEY_F4;
        case Key::F11:
            return GLFW_KEY_F11;
        case Key::Num0:
            return GLFW_KEY_0;
        case Key::Num1:
            return GLFW_KEY_1;
        case Key::Num2:
            return GLFW_KEY_2;
        case Key::Num3:
            return GLFW_KEY_3;
        case Key::Num4:
            return GLFW_KEY_4;
        case Key::Num5:
            return GLFW_KEY_5;
    }
    return GLFW_KEY_UNKNOWN;
}

KeySnapshot key_snapshot() {
    const ImGuiIO& io = ImGui::GetIO();
    KeySnapshot keys;
    keys.ctrl = io.KeyCtrl;
    for (std::size_t i = 0; i < kKeyCount; ++i) {
        const Key key = static_cast<Key>(i);
        const int code = glfw_key_code(key);
        // A held key must not repeat a measurement or a toggle in every frame.
        if (code >= 0 && code < IM_ARRAYSIZE(io.KeysDown) && ImGui::IsKeyPressed(code, false)) {
            keys.press(key);
        }
    }
    return keys;
}

App new_app(Services services) {
    ui::set_theme(ui::Theme::Dark);
    if (auto fonts = ui::build_fonts(*ImGui::GetIO().Fonts); !fonts) {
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
    draw(pages.top_panel, app);
    draw_page(app, pages);
    // The Main Panel serves these while its multi-spectra block is drawn; on any other frame
    // (section closed, panel hidden, another page) a captured row must not be lost either.
    service_multi_requests(app, frame_clock_seconds(app));
    return effects;
}

}  // namespace tarmel
