/*
 * Draws the band monitoring settings panel anew in each frame from the App state, with widgets
 * that write straight back into it. The entry point draws the header first, whose buttons may
 * start, stop or pause a run, then gives the sampler its turn, and only then draws the scrolling
 * groups, so plot and statistics come after this frame's transition and sample. The bounds of the
 * bands are kept apart by intervals computed from the neighbours just before each bound is drawn.
 * Overlapping disabled scopes grey out parts for a missing instrument, a run in progress or an
 * open dialog.
 */
#include "views/band_monitoring_tab.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>

#include "model/app.h"
#include "model/main_panel_saving.h"
#include "ui/widgets.h"
#include "views/band_monitoring_plots.h"
#include "views/main_panel.h"
#include "views/save_options_panel.h"

namespace tarmel {

namespace {

// One prefix per band. A larger kBandCount would leave the added entries empty, and a smaller one
// would not compile.
constexpr std::string_view kBandNumbers[kBandCount] = {"1. ", "2. ", "3. "};
const ImVec2 kRunButtonSize{100, 40};
constexpr float kResultColumnWidth = 62;

void spaced_separator() {
    ui::space(10);
    ui::separator();
    ui::space(10);
}

// Like the toolkit's own number text: "NaN" and "inf" for what is not a number.
std::string fixed_text(double value, int decimals) {
    // Both special cases are taken out before formatting, since fmt would write a lowercase "nan".
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    // The inner braces take the precision from the second argument: 1234.56 with 0 decimals gives
    // "1235", and 1.234 with 2 decimals gives "1.23".
    return fmt::format("{:.{}f}", value, decimals);
}

// A coloured dot and its text, as one cell.
ui::Response result_header(ui::Color dot, std::string_view text) {
    // The text doubles as the row's id. The response handed back is that of the text label, so a
    // caller's hover test does not react to the dot.
    auto row = ui::Layout::horizontal(text);
    ui::label("⏺", {.color = dot});
    return ui::label(text);
}

}  // namespace

// Tests the third band first, which relies on bands being filled from the front: a third band
// implies a second. The second row takes 21 points of the space and the third row the remaining
// 18.
float band_rows_closing_space(const BandMonitoring& bm) {
    if (bm.bands[2]) {
        return 0;
    }
    return bm.bands[1] ? 18 : 39;
}

// Band k must exist, and for k above 0 so must band k - 1, because both are dereferenced without a
// test. If the gap were 0.01, a previous end of 1.50 and an own end of 1.80 would allow a start
// from 1.51 to 1.79. Band 0 may begin exactly at the instrument's lower limit, with no gap added.
BoundRange band_start_range(const BandMonitoring& bm, std::size_t k) {
    const Band& band = *bm.bands[k];
    const double lower = k == 0 ? bm.wavelength_limits.first : bm.bands[k - 1]->end + kBandGap;
    return {lower, band.end - kBandGap};
}

BoundRange band_end_range(const BandMonitoring& bm, std::size_t k) {
    const Band& band = *bm.bands[k];
    // The index is checked before the array is read, so the last band does not look past the end.
    // A band without a successor may reach the instrument's upper limit itself.
    const bool next = k + 1 < kBandCount && bm.bands[k + 1];
    const double upper = next ? bm.bands[k + 1]->start - kBandGap : bm.wavelength_limits.second;
    return {band.start + kBandGap, upper};
}

// An absent value and a NaN look different: the first leaves the cell empty, the second shows
// "NaN".
std::string whole_value_text(std::optional<double> value) {
    return value ? fixed_text(*value, 0) : std::string();
}

// The fraction is scaled before rounding: 0.01234 becomes 1.234 and shows as "1.23  %".
std::string percent_text(std::optional<double> fraction) {
    return fraction ? fixed_text(*fraction * 100.0, 2) + "  %" : std::string();
}

// Draws Start/Stop and Pause/Continue and merges each click with its key request. The request
// flags are only read here, not cleared. Start or stop is carried out first, so that everything
// about pausing is decided on the resulting state.
void band_run_buttons(App& app) {
    BandMonitoring& bm = app.band_monitoring;
    const double now = frame_clock_seconds(app);
    bool clicked = false;
    {
        // A run can be ended at any time, also while its instrument is away or failing.
        ui::DisabledScope no_device(!app.connected && !bm.running);
        clicked =
            ui::button(bm.running ? "⏹ Stop" : "▶ Start", {.min_size = kRunButtonSize}).clicked;
        ui::shortcut_hint("Ctrl+Space");
    }
    // The key acts whatever the button's state, also without an instrument.
    if (clicked || app.band_start_stop_request) {
        // Tests the same state the label was chosen from, so a click does what the button said.
        // The new label appears in the next frame.
        if (bm.running) {
            stop_band_monitoring(app, now);
        } else {
            start_band_monitoring(app, now);
        }
    }

    // Asked after the start or stop above, so that the Pause button already follows this frame's
    // change.
    const bool pausable = band_pause_allowed(app);
    ui::DisabledScope disabled(!pausable);
    const bool paused_clicked =
        ui::button(bm.paused ? "▶ Continue" : "⏸ Pause", {.min_size = kRunButtonSize}).clicked;
    ui::shortcut_hint("Space");
    ui::hover_text("Start acquisition to enable", ui::HoverWhen::WhileDisabled);
    // A key request does not pass through the button, so the disabled scope cannot hold it back;
    // the permission has to be tested again here.
    if (paused_clicked || (app.band_pause_request && pausable)) {
        toggle_band_pause(app);
    }
}

// Greyed out without an instrument, except for the Stop of a run.
void band_monitoring_header(App& app) {
    ui::space(20);
    {
        // The four columns take the status dot, the two run buttons and an empty label. The
        // no-device scope is opened separately on either side of the buttons, because one scope
        // around the whole grid would cover Stop as well.
        ui::Grid grid("band_header_grid", 4, {.min_column_width = 30});
        {
            ui::DisabledScope no_device(!app.connected);
            device_status_line(app);
        }
        band_run_buttons(app);
        ui::DisabledScope no_device(!app.connected);
        ui::label("");
    }
    ui::DisabledScope no_device(!app.connected);
    spaced_separator();
}

void band_add_remove(App& app) {
    BandMonitoring& bm = app.band_monitoring;
    auto row = ui::Layout::horizontal("band_add_remove");
    ui::label("Wavelength ranges:");
    ui::space(5);
    {
        // Band 1 cannot be removed: the button is usable only while a second band exists. In the
        // same way "+" is usable only while the third place is free.
        ui::DisabledScope disabled(!bm.bands[1]);
        if (ui::button(" - ")) {
            remove_band(bm);
        }
    }
    ui::space(5);
    ui::DisabledScope disabled(bm.bands[2].has_value());
    if (ui::button(" + ")) {
        add_band(bm, app.sensor_class_100);
    }
}

void band_range_row(BandMonitoring& bm, std::size_t k) {
    // Each row uses the ids "start" and "end", so the band index is needed to tell the rows'
    // widgets apart.
    ui::IdScope id(static_cast<int>(k));
    auto row = ui::Layout::horizontal("band_range_row");
    ui::space(20);
    ui::label(kBandNumbers[k]);
    ui::label("⏺", {.color = band_color(k)});
    // Each bound is pulled into its interval whenever the row is drawn, so bounds that a new
    // instrument or a new band left out of order come back at the next frame.
    Band& band = *bm.bands[k];
    const BoundRange start = band_start_range(bm, k);
    ui::drag_value("start", band.start,
                   {.speed = kBandGap, .min = start.min, .max = start.max, .max_decimals = 2});
    ui::label(" - ");
    // Computed after the start was drawn, so that a start moved in this frame already limits the
    // end. Taken earlier, the interval would rest on the old start.
    const BoundRange end = band_end_range(bm, k);
    ui::drag_value("end", band.end,
                   {.speed = kBandGap, .min = end.min, .max = end.max, .max_decimals = 2});
    ui::label("μm");
}

void band_range_rows(App& app) {
    BandMonitoring& bm = app.band_monitoring;
    // While a run is going, neither the number of bands nor their bounds can be changed from here.
    ui::DisabledScope disabled(bm.running);
    band_add_remove(app);
    ui::space(5);
    band_range_row(bm, 0);
    // Derived again in each frame after the add and remove buttons, so the settings and results
    // groups drawn later see the current number of bands.
    bm.multi_range = bm.bands[1].has_value();
    for (std::size_t k = 1; k < kBandCount; ++k) {
        if (bm.bands[k]) {
            band_range_row(bm, k);
        }
    }
    ui::space(band_rows_closing_space(bm));
}

void band_live_group(App& app) {
    ui::label("Live data", {.size = 13, .strong = true});
    ui::space(10);
    // The plot comes before the range rows, so a bound dragged in this frame shows in the plot in
    // the next one.
    show_band_live_plot(app);
    ui::space(15);
    band_range_rows(app);
    spaced_separator();
}

void max_data_control(BandMonitoring& bm) {
    auto column = ui::Layout::vertical("max_data_control");
    // The lower bound of 1 matters beyond the slider: max_data is the divisor of the progress
    // below.
    ui::slider("max_data", bm.max_data, std::uint64_t{1}, kBandHistoryCapacity);
    auto row = ui::Layout::horizontal("band_progress_row");
    ui::label("Progress:");
    const std::size_t count = bm.band1().history.size();
    // Progress counts band 1's history alone. The casts come before the division, since
    // whole-number division would stay at 0 until the history is full: 250 of 1000 gives 0.25 and
    // the text "250 / 1000".
    ui::progress_bar(static_cast<float>(count) / static_cast<float>(bm.max_data),
                     fmt::format("{} / {}", count, bm.max_data), bm.running, 125);
}

// Every eye has the same label, so callers open an IdScope around it to keep the toggles apart.
void eye_toggle(bool& flag) {
    if (ui::selectable("👁", flag, {.font = {.size = 18}})) {
        flag = !flag;
    }
}

void deviation_range_control(BandStats& stats, bool multi_range) {
    // Greyed out with several bands, when the results grid of band 1 is not drawn either.
    ui::DisabledScope disabled(multi_range);
    auto row = ui::Layout::horizontal("deviation_range_control");
    ui::slider("deviation_percent", stats.deviation_percent, 0, 100, {.suffix = " %", .width = 70});
    ui::IdScope id("deviation_eye");
    eye_toggle(stats.show_deviation);
}

void band_settings_grid(App& app, ui::Grid& grid) {
    BandMonitoring& bm = app.band_monitoring;
    ui::label("Update time\ninterval");
    using std::chrono::duration;
    using std::chrono::nanoseconds;
    // The slider works on seconds as a double, and the result is written back in every frame, also
    // without a drag. Rounding keeps an untouched interval stable; truncating a product just below
    // a whole count could take off a nanosecond each time. 250 ms becomes 0.25 and returns as
    // 250000000 ns.
    double seconds = duration<double>(bm.interval).count();
    ui::slider("interval", seconds, 0.1, 60.0, {.suffix = " s"});
    bm.interval = std::chrono::round<nanoseconds>(duration<double>(seconds));
    grid.end_row();

    ui::label("Maximum number\nof data");
    max_data_control(bm);
    grid.end_row();

    if (auto& stats = bm.band1().stats) {
        ui::label("Relative Deviation\nRange");
        deviation_range_control(*stats, bm.multi_range);
        grid.end_row();
    }
}

void band_settings_group(App& app) {
    {
        ui::Grid grid("band_settings_grid", 2,
                      {.min_row_height = 30, .spacing = {25, 4}, .striped = true});
        band_settings_grid(app, grid);
    }
    spaced_separator();
}

// The statistics must be present: they are dereferenced at once, and band_results_group makes the
// check.
void band_results_grid(Band& band1, ui::Grid& grid) {
    BandStats& stats = *band1.stats;
    // The newest sample, or nothing before the first one; back() on an empty history would be
    // undefined.
    const std::optional<double> latest =
        band1.history.empty() ? std::nullopt : std::optional(band1.history.back());

    // The help cursor is tied to the enabled state so that it appears together with the hover
    // text, which is shown only while enabled.
    if (result_header(band_color(0), "Value").hovered && ui::enabled_here()) {
        ui::set_cursor(ui::Cursor::Help);
    }
    ui::hover_text("Instantaneous average of the selected spectral range",
                   ui::HoverWhen::WhileEnabled);
    ui::label(whole_value_text(latest));
    grid.end_row();

    result_header(kMeanColor, "Mean");
    ui::label(whole_value_text(stats.mean));
    grid.end_row();

    result_header(kMaxColor, "Max");
    ui::label(whole_value_text(stats.max));
    {
        ui::IdScope id("max_eye");
        eye_toggle(stats.show_max);
    }
    grid.end_row();

    result_header(kMinColor, "Min");
    ui::label(whole_value_text(stats.min));
    {
        auto row = ui::Layout::horizontal("min_eye_row");
        ui::IdScope id("min_eye");
        eye_toggle(stats.show_min);
        ui::space(55);
    }
    grid.end_row();

    // Ends a row without cells, which leaves a gap between the extremes and the deviation rows.
    grid.end_row();

    {
        auto row = ui::Layout::horizontal("rel_dev_header");
        ui::space(20);
        ui::label("Relative Deviation");
    }
    ui::label(percent_text(stats.rel_dev));
    grid.end_row();

    {
        auto row = ui::Layout::horizontal("std_dev_header");
        ui::space(20);
        ui::label("Std Deviation");
    }
    ui::label(whole_value_text(stats.std_dev));
    grid.end_row();
}

void band_results_group(App& app) {
    BandMonitoring& bm = app.band_monitoring;
    // With several bands the group vanishes together with its separator; with one band that has no
    // statistics yet, the separator is still drawn.
    if (bm.multi_range) {
        return;
    }
    if (bm.band1().stats) {
        ui::Grid grid(
            "band_results_grid", 3,
            {.min_column_width = kResultColumnWidth, .spacing = {25, 4}, .striped = true});
        band_results_grid(bm.band1(), grid);
    }
    spaced_separator();
}

void more_saving_options(App& app) {
    SaveOptions& o = app.save_options;
    if (ui::collapsing("More saving options")) {
        ui::space(5);
        {
            auto row = ui::Layout::horizontal("metadata_row");
            metadata_format_combo(o.metadata_format);
        }
        ui::space(20);
        number_format_rows(o);
        // Drawn before the scope below opens, since the checkbox must stay usable to switch raw
        // saving back on.
        ui::checkbox("Save all data", o.bm_save_raw);
        ui::space(10);
        // What the raw file holds matters only when there is one.
        ui::DisabledScope disabled(!o.bm_save_raw);
        auto column = ui::Layout::vertical("saved_data_options");
        saved_data_options(app);
    }
    ui::space(20);
}

void band_saving_section(App& app) {
    save_location_rows(app);
    more_saving_options(app);
}

void band_side_scroll_content(App& app) {
    ui::DisabledScope no_device(!app.connected);
    band_live_group(app);
    band_settings_group(app);
    band_results_group(app);
    // Does not depend on a widget, so a moving pointer dismisses the status also while the panel
    // is greyed out.
    if (ui::pointer_moving()) {
        app.save_options.status_dismissed = true;
    }
    // A run's files are named and formatted when it starts.
    ui::DisabledScope running(app.band_monitoring.running);
    band_saving_section(app);
}

void band_monitoring_side_panel(App& app) {
    ui::DisabledScope modal(app.exit_dialog_open || app.freeze_warning_pending);
    // Comes before sampling, so that the sampler already sees a start, stop or pause made in this
    // frame.
    band_monitoring_header(app);
    // Also while the header is greyed out.
    sample_when_due(app, frame_clock_seconds(app));
    ui::ScrollArea scroll("band_side_panel_scroll");
    band_side_scroll_content(app);
}

}  // namespace tarmel
