#pragma once

// The model half of the per-frame update: everything the frame does except drawing. The view
// calls `frame_update_model` once per frame, first thing, then applies the returned window
// commands and draws the top bar and the page of App.tab:
//
//   auto effects = frame_update_model(app, input, dialogs);
//   apply effects.cancel_close, effects.title_buttons, effects.close_window,
//         effects.fullscreen and effects.pointer to the window;
//   request a repaint after effects.repaint_after;
//   top_panel(app); then the page of app.tab.
//
// The three modal windows and the update notice must be drawn at fixed points inside the
// frame, because their buttons change what the rest of the frame does (a confirmed exit closes
// the window in the same frame, "Continue" starts a capture in the same frame, the connection
// warning drops a pending freeze warning before it could be drawn). So the view passes them in
// as callbacks and the model calls them at those points, in this order:
//   1. shortcuts; 2. close handling, `exit_confirmation` while App.exit_dialog_open;
//   3. shut-down; 4. full screen; 5. device upkeep, `connection_warning` when no device is open
//   and the warning is due; 6. `update_notice`; 7. `freeze_warning`; 8. the Pixel axis for an
//   uncalibrated instrument; 9. at most one acquisition step; 10. the repaint interval.

#include <chrono>
#include <functional>

#include "model/shortcuts.h"

namespace tarmel {

struct App;

struct FrameInput {
    KeySnapshot keys;
    // The window's close button (or another close request of the system) was used this frame.
    bool close_requested = false;
};

// Drawing callbacks; an empty one is skipped.
struct FrameDialogs {
    std::function<void(App&)> exit_confirmation;
    std::function<void(App&)> connection_warning;
    std::function<void(App&)> update_notice;
    std::function<void(App&)> freeze_warning;
};

enum class PointerShape { Default, Progress };

// Which of the window's title-bar buttons are enabled.
struct TitleButtons {
    bool close = true;
    bool minimise = true;
    bool maximise = true;

    bool operator==(const TitleButtons&) const = default;
};

// What the window must do after this frame's model update.
struct FrameEffects {
    // Undo this frame's close request: the exit confirmation asks first.
    bool cancel_close = false;
    TitleButtons title_buttons;
    // The exit was confirmed: close the window after this frame.
    bool close_window = false;
    bool fullscreen = false;
    PointerShape pointer = PointerShape::Default;
    // Frames keep coming without input after this long.
    std::chrono::nanoseconds repaint_after{0};
};

// While a run that nobody watches (Band Monitoring, a periodic capture) waits for a failing
// instrument, connection attempts that reach the instrument's port lie this far apart: each one
// blocks the window for seconds, and the window must stay usable in between.
inline constexpr std::chrono::seconds kRunReconnectPause{5};

// Runs steps 1 to 10 of the frame described above on the App.
FrameEffects frame_update_model(App& app, const FrameInput& input, const FrameDialogs& dialogs);

}  // namespace tarmel
