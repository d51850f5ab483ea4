#pragma once

// The pages and page-frame pieces that the frame update draws, in the order it draws them.
// Each takes the application state for the duration of one frame and draws through the toolkit
// layer (src/ui); none of them talks to the instrument.

namespace tarmel {

struct App;

// The top bar: tab bar, status area.
void top_panel(App& app);
// The Main Panel page: icon bar, settings panel and central panels.
void main_page(App& app);
// The Band Monitoring page.
void band_monitoring_page(App& app);
// The Load Data page's side panels, then its central panel.
void icon_bar(App& app);
void loaddata_side_panel(App& app);
void load_data_central_panel(App& app);
// The About page.
void about_page(App& app);

}  // namespace tarmel
