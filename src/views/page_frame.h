#pragma once

// What every page shares: the top bar with the page tabs and the status area, the 52-point icon
// bar with the settings-panel toggle and the theme switch, the 345-point settings panel and the
// central panel. The frame keeps no state: App.tab, App.side_panel_shown and App.dark_mode carry
// everything between frames.

#include <cstdint>
#include <string>

#include "views/pages.h"

namespace tarmel {

enum class Tab : std::uint8_t;

inline constexpr float kTopBarMinHeight = 25;
inline constexpr float kIconBarWidth = 52;
inline constexpr float kSettingsPanelWidth = 345;
inline constexpr const char* kTopPanelId = "top_panel";

// "First_left_panel" (settings panel) and "First_left_panel_1" (icon bar): each page keeps its
// own panel state.
std::string settings_panel_id(Tab tab);
std::string icon_bar_id(Tab tab);

// The tabs are locked while a modal window is open or Band Monitoring runs.
bool tab_bar_disabled(const App& app);
// Band Monitoring and Load Data need wavelengths when a device is open.
bool device_tabs_enabled(const App& app);
// The settings panel may be folded away unless a running capture needs it.
bool side_panel_toggle_enabled(const App& app);

void tab_bar(App& app);
void device_tabs(App& app, bool enabled);
void status_indicator(App& app);
void waiting_indicator();
void side_panel_toggle(App& app, bool enabled);
void theme_switch(App& app);
// The Main Panel's settings panel, while it is shown.
void main_side_panel(App& app);

}  // namespace tarmel
