#pragma once

// The central panels of the Main Panel, Band Monitoring and Load Data pages: the logo until the
// page has something to show, then the page's plot in a strip layout with thin margins. The whole
// body is greyed out while the page cannot be used.

#include <functional>
#include <optional>
#include <string_view>

namespace tarmel {

struct App;

inline constexpr std::string_view kLogoUri = "bytes://images/logo_transp.png";
inline constexpr std::string_view kPlotNavigationHelp =
    "Pan: Drag, or scroll (+ shift = horizontal).\nZoom: Ctrl / ⌘ + pointer wheel +/- keys.\nBox "
    "Zoom: Right click + drag.\nReset View: Double-click";

// The logo flag of the page shown; none on the About page.
std::optional<bool> page_logo_flag(const App& app);

// Whether the page's central panel is greyed out in this frame.
bool central_panel_disabled(const App& app, std::optional<bool> logo_flag);

// The body the three pages share: the logo while the page's flag says so, otherwise `plot` in the
// plot cell of the strip layout (an empty function leaves the cell blank) and, with `with_help`,
// the help cell below it.
void central_body(App& app, const std::function<void()>& plot, bool with_help);

// Run inside the page's central panel, once per frame. The body fits the panel at every window
// size the program allows, so the panel is one without scrolling.
void main_central_panel(App& app);
void band_monitoring_central_panel(App& app);
// The Load Data body; the frame update opens the central panel around it.
void load_data_central_panel(App& app);

void help_cell();
void logo_image();

}  // namespace tarmel
