#pragma once

// The per-frame update of the running program: the model's frame steps with this frame's keys
// and close request, the three modal windows at their places inside those steps, the pointer
// shape, then the top bar and the page of App.tab. The window shell (src/shell.*) applies the
// returned window commands after the frame.

#include <functional>

#include "model/app.h"
#include "model/frame_update.h"
#include "model/services.h"
#include "model/shortcuts.h"

namespace tarmel {

// The page-frame drawing functions the frame calls after its own steps. The program uses
// `standard_pages()`; tests pass their own to see what is drawn and in which order.
struct Pages {
    std::function<void(App&)> top_panel;
    std::function<void(App&)> main_page;
    std::function<void(App&)> band_monitoring_page;
    std::function<void(App&)> icon_bar;
    std::function<void(App&)> loaddata_side_panel;
    std::function<void(App&)> load_data_central_panel;
    std::function<void(App&)> about_page;
};

// The page functions of pages.h.
Pages standard_pages();

// The top bar, then the page of App.tab, as each frame draws them after its own steps (an empty
// entry of `pages` is skipped). The views preview and the view tests draw through this too.
void draw_pages(App& app, const Pages& pages);

// This frame's keys from the toolkit layer's key state: keys that went down in this frame (held
// keys do not repeat) and whether Ctrl is held.
KeySnapshot key_snapshot();

// The App's construction inside a window: the dark theme with its selection and link colour,
// the fonts into the current ImGui context's atlas, then `App::start`. Call once, after the
// window's graphics context and the ImGui context exist and before the first frame.
App new_app(Services services);

// One frame: call between ImGui::NewFrame (and ui::begin_frame) and ImGui::Render.
// `close_requested`: the window's close button (or another close request of the system) was
// used since the previous frame.
FrameEffects update(App& app, bool close_requested, const Pages& pages);

}  // namespace tarmel
