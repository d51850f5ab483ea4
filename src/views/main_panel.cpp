/*
 * Draws the main page's settings panel and supplies the device status, acquisition and Background
 * and Reference controls that other panels reuse. The body puts the device controls above a scroll
 * area with the trace mode, captures, trace list, axes and saving. Most widgets only edit App
 * settings or raise request flags for the acquisition, while saving a single spectrum is carried
 * out during the drawing. No-device scopes are opened section by section rather than around the
 * panel, which keeps a running periodic capture stoppable after the instrument has gone.
 */
#include "views/main_panel.h"

#include <string>

#include "model/app.h"
#include "model/main_panel_saving.h"
#include "platform/text.h"
#include "ui/widgets.h"
#include "views/axis_controls.h"
#include "views/multi_capture.h"
#include "views/save_options_panel.h"
#include "views/traces.h"

namespace tarmel {

namespace {

// Also compared with the finished button text in acquisition_buttons to choose the font, so both
// must use this constant.
constexpr std::string_view kContinuousHint = "Press `Space`\nto stop";

// Above this many milliseconds per spectrum a stop takes long enough to deserve the key hint.
constexpr double kSlowSpectrumMs = 700.0;

void spaced_separator() {
    ui::space(10);
    ui::separator();
    ui::space(10);
}

// The page whose trace mode decides whether the raw-only controls are usable.
YMode page_trace_mode(const App& app) {
    // Any tab other than the first is answered with the mode of the imported data.
    return app.tab == Tab::First ? app.y_modes.mode : app.imported.y_modes.mode;
}

}  // namespace

DeviceStatus device_status(const App& app) {
    ui::Color base;
    std::string text;
    // Tested first, so the calibration flag and the device id are not consulted without a
    // connection.
    if (!app.connected) {
        text = "No device connected";
        // Grey while the warning window already says so; red once the user has dismissed it.
        base = app.show_connection_warning ? ui::rgb(96, 96, 96) : ui::rgb(255, 0, 0);
    } else if (app.has_calibration) {
        // The instrument's own text, on one line whatever it holds.
        text = "Connected to device with SN: " + display_text(app.device_id);
        base = ui::rgb(26, 147, 111);
    } else {
        text = "Device missing x axis";
        base = ui::rgb(255, 120, 90);
    }
    // Brightening applies to all three cases, so the colours above are starting values and not
    // what appears on screen.
    return {std::move(text), base.brightened()};
}

std::string continuous_button_text(const App& app) {
    if (!app.continuous) {
        return "▶ Continuous";
    }
    // The time of one averaged spectrum: 50 averages of 20 ms make 1000 ms and give the key hint,
    // 10 averages make 200 ms and give "⏹ Stop". Exactly 700 ms gives the hint too.
    const double spectrum_ms = static_cast<double>(app.averages) * app.exposure_ms;
    return spectrum_ms >= kSlowSpectrumMs ? std::string(kContinuousHint) : "⏹ Stop";
}

void device_status_line(App& app) {
    const DeviceStatus status = device_status(app);
    const ui::Response r = ui::label("  🔵", {.size = 24, .strong = true, .color = status.color});
    // The dot sits in controls that are disabled without a device; its text must stay readable.
    ui::hover_text(status.text, ui::HoverWhen::Always);
    // No test for the enabled state, in step with the hover text, which is shown in either state.
    if (r.hovered) {
        ui::set_cursor(ui::Cursor::Help);
    }
}

void acquisition_buttons(App& app) {
    device_status_line(app);

    const std::string text = continuous_button_text(app);
    // The hint has two lines and is drawn at size 10 to fit the button's height of 40.
    const bool hint = text == kContinuousHint;
    if (ui::button(text, {.min_size = {100, 40}, .font = {.size = hint ? 10.0f : 0.0f}})) {
        // Only flips the flag. The scope around "Single" reads it afterwards, so that button greys
        // out in the same frame.
        app.continuous = !app.continuous;
    }
    ui::shortcut_hint("Ctrl+Space");

    {
        ui::DisabledScope disabled(app.continuous);
        if (ui::button("▶ Single", {.min_size = {100, 40}})) {
            app.single_request = true;
        }
        ui::shortcut_hint("Space");
    }
    // Fills the fourth column, so this function expects to be called inside a four-column grid
    // such as the one in acquisition_controls.
    ui::label("");
}

void acquisition_controls(App& app) {
    ui::space(20);
    {
        ui::Grid grid("acquisition_grid", 4, {.min_column_width = 30});
        acquisition_buttons(app);
    }
    spaced_separator();
}

namespace {

void exposure_rows(App& app) {
    ui::Grid grid("exposure_grid", 2, {.spacing = {15, 4}, .striped = true});
    ui::label("Exposure Time:");
    ui::slider("exposure_time", app.exposure_ms, app.exposure_range_ms.start,
               app.exposure_range_ms.end, {.suffix = " ms"});
    grid.end_row();
    ui::label("Number of\naverages:");
    // The logarithmic scale gives small counts more of the slider's length, where one step changes
    // the measuring time the most in proportion.
    ui::slider("averages", app.averages, app.averages_range.start, app.averages_range.end,
               {.logarithmic = true});
    grid.end_row();
}

void gain_offset_rows(App& app) {
    ui::Grid grid("gain_offset_grid", 2, {.spacing = {47, 4}, .striped = true});
    ui::label("Gain:");
    ui::slider("gain", app.gain, app.gain_range.start, app.gain_range.end,
               {.suffix = " V/V", .decimals = 1});
    grid.end_row();
    ui::label("Offset:");
    ui::slider("offset", app.offset_mv, app.offset_range_mv.start, app.offset_range_mv.end,
               {.suffix = " mV"});
    grid.end_row();
    // Holds the label column, so that the reset button lands under the sliders.
    ui::label("");
    {
        auto row = ui::Layout::horizontal("reset_row");
        ui::space(5);
        if (ui::button("Reset Gain and Offset")) {
            // Back to what the instrument reported at connection, not to the start-up defaults.
            app.gain = app.device_gain;
            app.offset_mv = app.device_offset_mv;
        }
    }
    grid.end_row();
}

}  // namespace

void advanced_settings(App& app) {
    exposure_rows(app);
    ui::space(8);
    // The gain and offset rows are drawn only while the section is open; their values in App stay
    // in force when it is closed.
    if (ui::collapsing("Advanced settings")) {
        gain_offset_rows(app);
    }
    spaced_separator();
}

void device_controls(App& app) {
    ui::DisabledScope disabled(!app.connected);
    acquisition_controls(app);
    advanced_settings(app);
}

namespace {

// What distinguishes the Background row from the Reference row. The members are references into
// App, so a row is meant to live only for the call it is passed to.
struct CaptureRow {
    std::string_view capture_label;
    bool& pending;
    std::optional<Spectrum>& spectrum;
    bool& shown;
    bool is_background;
};

void capture_row(App& app, const CaptureRow& row, bool raw_mode) {
    // Both rows use the same labels for the bin and the eye, so each needs an id of its own.
    ui::IdScope id(row.is_background ? "background" : "reference");
    auto layout = ui::Layout::horizontal("capture_row");
    if (ui::button(row.capture_label, {.min_size = {132, 22}})) {
        // Averaging many spectra keeps the program busy for a while; say so with the pointer.
        if (app.bg_ref_averages != 1) {
            ui::set_cursor(ui::Cursor::Progress);
        }
        row.pending = true;
        // During continuous acquisition the next live spectrum is taken instead.
        if (!app.continuous) {
            app.single_request = true;
        }
    }
    {
        ui::DisabledScope disabled(!row.spectrum.has_value());
        if (ui::button("🗑", {.min_size = {22, 22}})) {
            // A subtraction without a Background would have nothing to subtract.
            if (row.is_background) {
                app.subtract_background = false;
            }
            // The eye below tests the spectrum after this and greys out in the same frame. Its
            // shown flag is kept, so a later capture comes up with the same visibility.
            row.spectrum.reset();
        }
    }
    {
        // The eye needs both a spectrum and the page's Raw mode; in the other modes the choice is
        // kept but cannot be changed.
        ui::DisabledScope disabled(!(raw_mode && row.spectrum.has_value()));
        if (ui::selectable("👁", row.shown, {.font = {.size = 20}})) {
            row.shown = !row.shown;
        }
    }
}

}  // namespace

void background_reference_controls(App& app) {
    const bool raw_mode = page_trace_mode(app) == YMode::Raw;
    {
        // These controls appear on more than one page, so the tab's name goes into the id to keep
        // the grids apart.
        const std::string grid_id = std::string(tab_debug_name(app.tab)) + "_bg_ref_avg_grid";
        ui::Grid grid(grid_id, 2, {.spacing = {23, 4}, .striped = true});

        ui::label("Background &\nReference\naverages: ");
        ui::slider("bg_ref_averages", app.bg_ref_averages, app.bg_ref_averages_range.start,
                   app.bg_ref_averages_range.end);
        grid.end_row();

        ui::label("");
        {
            // Leaving Raw mode only greys out the switch; subtract_background keeps its value.
            // Deleting the Background in the row below clears it.
            ui::DisabledScope disabled(!(raw_mode && app.background.has_value()));
            if (ui::selectable("Subtract Background", app.subtract_background)) {
                app.subtract_background = !app.subtract_background;
            }
        }
        grid.end_row();

        ui::label("");
        // The braces fill CaptureRow by position. `pending` and `shown` are both bool references,
        // so exchanging them would compile and mix up their meaning.
        capture_row(app,
                    {"Capture Background", app.background_pending, app.background,
                     app.show_background, true},
                    raw_mode);
        grid.end_row();

        ui::label("");
        capture_row(
            app,
            {"Capture Reference", app.reference_pending, app.reference, app.show_reference, false},
            raw_mode);
        grid.end_row();
    }
    spaced_separator();
}

// Writes the chosen mode straight into the caller's variable. Being disabled does not change it,
// and the current mode stays marked.
void trace_mode_selector(YMode& mode, bool enabled) {
    ui::DisabledScope disabled(!enabled);
    for (const YMode m : {YMode::Raw, YMode::Transmission, YMode::Absorbance}) {
        if (ui::selectable(y_mode_text(m), mode == m)) {
            mode = m;
        }
    }
}

void trace_list_group(App& app) {
    {
        ui::Grid grid("trace_list_grid", 3, {.spacing = {20, 4}, .striped = true});
        main_trace_list(app, grid);
    }
    spaced_separator();
}

void save_single_spectrum_button(App& app) {
    ui::space(18);
    // Used for both the scope and the hover text, which explains a disabled button by the missing
    // file name.
    const bool allowed = single_save_allowed(app);
    {
        ui::DisabledScope disabled(!allowed);
        const bool clicked = ui::button("Save Single Spectrum", {.min_size = {150, 30}}).clicked;
        ui::hover_text("Missing file name", ui::HoverWhen::WhileDisabled);
        ui::shortcut_hint("Ctrl+S");
        // Ctrl+S saves only where a click could: a disabled panel around the button stops it.
        if (clicked || (app.save_single_request && ui::enabled_here())) {
            // The click and the key are joined in one condition, so both arriving in the same
            // frame still save once.
            save_single_and_record(app, frame_clock_seconds(app));
        }
    }
    if (ui::pointer_moving()) {
        app.save_options.status_dismissed = true;
    }
}

// Greyed out without an instrument, except for what a running periodic capture needs to be
// stopped: the section that holds its Stop, and the Stop itself.
void saving_section(App& app) {
    {
        ui::DisabledScope no_device(!app.connected);
        save_location_rows(app);
    }
    // Stands outside the collapsing section, so it runs also while that is closed, and before the
    // saved-data options are drawn.
    update_auto_includes(app);
    {
        // With a capture running and the instrument gone, this scope stays enabled and the inner
        // one does not: the section can be opened, its format rows are greyed out, and the
        // periodic capture's options remain reachable.
        ui::DisabledScope no_device(!app.connected && !app.multi_running);
        if (ui::collapsing("More saving options")) {
            {
                ui::DisabledScope no_device_inside(!app.connected);
                ui::space(5);
                {
                    auto row = ui::Layout::horizontal("metadata_row");
                    metadata_format_combo(app.save_options.metadata_format);
                }
                ui::space(20);
                number_format_rows(app.save_options);
                saved_data_options(app);
                ui::space(25);
            }
            // Drawn after the inner scope has closed; inside it, Stop would be greyed out together
            // with the format rows.
            multi_spectra_options(app);
        }
    }
    // Opened anew for the rest of the section, as the scopes above ended with their blocks.
    ui::DisabledScope no_device(!app.connected);
    ui::space(10);
    {
        auto row = ui::Layout::horizontal("save_single_row");
        save_single_spectrum_button(app);
    }
    ui::space(20);
}

void main_side_panel_scroll_content(App& app) {
    {
        ui::DisabledScope no_device(!app.connected);
        {
            auto row = ui::Layout::horizontal("trace_mode_row");
            ui::space(30);
            // Until a first spectrum replaces the logo there is nothing a mode could change.
            trace_mode_selector(app.y_modes.mode, !app.main_shows_logo);
        }
        ui::space(10);
        background_reference_controls(app);
        trace_list_group(app);
        axis_group(app);
    }
    // Called after the no-device scope has ended, because saving_section decides for itself which
    // parts stay usable.
    saving_section(app);
}

void main_side_panel_body(App& app) {
    // Unlike the no-device scopes, this one spans the whole panel, so an open question blocks
    // every control here, Stop included.
    ui::DisabledScope modal(app.exit_dialog_open || app.freeze_warning_pending);
    device_controls(app);
    ui::ScrollArea scroll("main_side_panel_scroll");
    main_side_panel_scroll_content(app);
}

}  // namespace tarmel
