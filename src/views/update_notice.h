#pragma once

// The notice that floats in the middle of the window, on every page, while the start-up check has
// found a release of this program with another version: it offers the download page and the
// release notes, and the choice to stop the weekly check. Either of its buttons stamps the
// configuration, so that the next check waits a week. It is not modal: the page beneath stays
// usable.

#include "ui/widgets.h"

namespace tarmel {

struct App;

// Frame, margins, stroke and shadow of the notice in the dark or the light theme, sized for a
// drawing area of `area`: a quarter of its width and a third of its height.
ui::WindowOptions update_window_options(bool dark_mode, ImVec2 area);

// The window and its frame, re-centred and re-sized from the drawing area in every frame. The
// frame update draws it while an entry is on offer, the check succeeded and "Close" has not been
// pressed in this run.
void show_update_window(App& app);

// The window's body. It writes App.update_window_closed and the configuration record.
void update_window_contents(App& app);

}  // namespace tarmel
