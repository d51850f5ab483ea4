/*
 * Turns one frame's key presses into changes on App: request flags, which start nothing here, and
 * direct changes to the window, the page and the current trace. The blocks run one after another,
 * so several shortcuts can act in one frame. Page keys are read last, so Space and the digits act
 * on the page open when the frame began.
 */
#include "model/shortcuts.h"

#include <array>

#include "model/app.h"
#include "model/traces.h"

namespace tarmel {

namespace {

constexpr std::array<Key, 5> kDigitKeys = {Key::Num1, Key::Num2, Key::Num3, Key::Num4, Key::Num5};
constexpr std::array<Key, 4> kPageKeys = {Key::F1, Key::F2, Key::F3, Key::F4};
constexpr std::array<Tab, 4> kPages = {Tab::First, Tab::Second, Tab::Third, Tab::Fourth};

// Index of the first of the keys pressed, or -1.
template <std::size_t N>
int first_pressed(const KeySnapshot& keys, const std::array<Key, N>& candidates) {
    // Candidate order decides between several presses: with 2 and 4 pressed in one frame, the
    // digit table yields 1, the index of 2.
    for (std::size_t i = 0; i < N; ++i) {
        if (keys.is_pressed(candidates[i])) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace

void handle_shortcuts(App& app, const KeySnapshot& keys) {
    const bool ctrl = keys.ctrl;

    if ((ctrl && keys.is_pressed(Key::Q)) || keys.is_pressed(Key::Escape)) {
        app.exit_dialog_open = true;
    }

    bool plain_space = false;
    // A space typed into a focused text field must not raise a request.
    if (keys.is_pressed(Key::Space) && !app.text_input_focused) {
        if (app.tab == Tab::Second) {
            if (ctrl) {
                app.band_start_stop_request = true;
            } else {
                app.band_pause_request = true;
            }
        } else if (ctrl) {
            app.continuous = !app.continuous;
        } else {
            app.single_request = true;
            app.continuous = false;
        }
        plain_space = !ctrl;
    }

    if (ctrl && !plain_space) {
        if (keys.is_pressed(Key::S)) {
            app.save_single_request = true;
        }
        if (keys.is_pressed(Key::M)) {
            app.save_multi_request = true;
        }
    }

    // A paused run does not count as busy, so the side panel can still be toggled then.
    const bool band_busy = app.band_monitoring.running && !app.band_monitoring.paused;
    if (!band_busy && !app.multi_running && ctrl && keys.is_pressed(Key::H)) {
        app.side_panel_shown = !app.side_panel_shown;
    }

    if ((ctrl && keys.is_pressed(Key::F)) || keys.is_pressed(Key::F11)) {
        app.fullscreen = !app.fullscreen;
    }

    if (ctrl) {
        const int digit = first_pressed(keys, kDigitKeys);
        if (app.tab == Tab::First) {
            if (digit >= 0) {
                app.traces.current = static_cast<std::uint8_t>(digit);
            } else if (keys.is_pressed(Key::Num0)) {
                clear_traces(app.traces);
            }
        } else if (app.tab == Tab::Third && digit >= 0) {
            const auto slot = static_cast<std::uint8_t>(digit);
            // Ctrl+3 leaves the selection alone when the third imported slot holds no data.
            if (trace_at(app.imported.traces, slot).data) {
                app.imported.traces.current = slot;
            }
        }
    }

    // Tests `running` alone, so a paused run still blocks page changes.
    if (!app.band_monitoring.running) {
        if (const int page = first_pressed(keys, kPageKeys); page >= 0) {
            app.tab = kPages[static_cast<std::size_t>(page)];
        }
    }
}

}  // namespace tarmel
