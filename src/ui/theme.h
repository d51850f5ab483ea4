#pragma once

// The dark and light visuals: ImGui's stock dark and light styles with our few changes, plus the
// colours ImGui's style has no slot for (link, panel fill, extreme background, selection stroke).

#include "ui/color.h"

#include <imgui.h>

namespace tarmel::ui {

enum class Theme { Dark, Light };

struct Visuals {
    Theme theme = Theme::Dark;
    Color selection_bg;      // selected selectables and headers, text selection
    Color selection_stroke;  // text of selected items
    float selection_stroke_width = 1.0f;
    Color link;         // link widgets
    Color panel_fill;   // side, top, bottom and central panels
    Color window_fill;  // floating windows
    Color extreme_bg;   // text fields, plot backgrounds
    Color stripe_bg;    // every second row of striped grids
    Color text, weak_text, strong_text, code_bg;

    bool operator==(const Visuals&) const = default;
};

// Visuals of `theme` exactly as this program defines them.
Visuals visuals_for(Theme theme);

// Installs `theme` into the current ImGui context's style and this layer's visuals. Switching back
// and forth restores the style bit for bit.
void set_theme(Theme theme);

// The visuals currently installed in this ImGui context.
const Visuals& visuals();

}  // namespace tarmel::ui
