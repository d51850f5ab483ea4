#pragma once

// The three small windows that float above the page as modal questions: the connection warning
// while no instrument is open, the exit confirmation, and the freeze warning before a capture
// that blocks the program. They keep no state: each is drawn in a frame while its App flag is
// set, and its buttons only change App flags.

#include "ui/widgets.h"

namespace tarmel {

struct App;

// The update notice (update_notice.h) floats in the same frame as these windows.
enum class DialogKind { ConnectionWarning, ExitConfirmation, FreezeWarning, UpdateNotice };

// The ImGui window name of each dialog: its title, then a fixed id of its own.
const char* dialog_window_name(DialogKind kind);

// Frame, stroke, margins and shadow of a dialog in the dark or the light theme.
ui::WindowOptions dialog_window_options(DialogKind kind, bool dark_mode);

void connection_warning_window(App& app);
void exit_confirmation_window(App& app);
void freeze_warning_window(App& app);

}  // namespace tarmel
