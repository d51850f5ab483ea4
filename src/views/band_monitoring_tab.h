#pragma once

// The Band Monitoring page's settings panel: a fixed header with the device status and the run
// buttons (which also takes the page's samples, so sampling happens only while this panel is
// drawn), then a scroll area with the live plot and the band ranges, the sampling settings, the
// statistics of band 1 and the saving rows. The widgets edit the band-monitoring state in place;
// the run transitions, the sampling and the files are the model's (model/band_monitoring.h).

#include <optional>
#include <string>

#include "model/band_monitoring.h"

namespace tarmel::ui {
class Grid;
}

namespace tarmel {

struct App;

// The closing space under the range rows, which keeps the groups below in place as bands come
// and go: 39 points with band 1 alone, 18 with two bands, none with three.
float band_rows_closing_space(const BandMonitoring& bm);

// The allowed interval of band k's lower (`start`) or upper bound, from the current bounds of
// its neighbours and the instrument's limits, keeping the least gap between neighbours. Empty
// (min > max) when the bands leave no room.
struct BoundRange {
    double min = 0, max = 0;
};
BoundRange band_start_range(const BandMonitoring& bm, std::size_t k);
BoundRange band_end_range(const BandMonitoring& bm, std::size_t k);

// A result as the results grid shows it: whole numbers ("{:.0}"), or the relative deviation in
// percent with two decimals and two blanks before the sign; an absent value shows as nothing.
std::string whole_value_text(std::optional<double> value);
std::string percent_text(std::optional<double> fraction);

// Called by the page inside its settings panel.
void band_monitoring_side_panel(App& app);

void band_monitoring_header(App& app);
void band_run_buttons(App& app);
void band_side_scroll_content(App& app);
void band_live_group(App& app);
void band_range_rows(App& app);
void band_add_remove(App& app);
void band_range_row(BandMonitoring& bm, std::size_t k);
void band_settings_group(App& app);
void band_settings_grid(App& app, ui::Grid& grid);
void max_data_control(BandMonitoring& bm);
void deviation_range_control(BandStats& stats, bool multi_range);
void band_results_group(App& app);
void band_results_grid(Band& band1, ui::Grid& grid);
void eye_toggle(bool& flag);
void band_saving_section(App& app);
void more_saving_options(App& app);

}  // namespace tarmel
