#include "views/multi_capture.h"

#include <fmt/format.h>

#include "model/app.h"
#include "model/main_panel_saving.h"
#include "ui/widgets.h"

namespace tarmel {

namespace {

constexpr std::string_view kMissingFileName = "Missing file name";
constexpr std::string_view kNotForThisModel = "Not available for this spectrometer model";
constexpr std::string_view kModeLocked = "Stop the capture to change the mode";

// The mode sections sit in the narrow second column of the settings grid.
constexpr float kSectionBarWidth = 55;
constexpr float kProgressWidth = 125;

// The section of a mode: open exactly while the mode is chosen, its header choosing it unless
// the mode is locked; returns whether the body is to be drawn. Only the header is locked: the
// body's settings and progress stay live.
bool mode_section(App& app, std::string_view id, CaptureMode mode, bool locked) {
    ui::IdScope scope(id);
    ui::SectionResponse section;
    {
        ui::DisabledScope disabled(locked);
        section = ui::collapsing_section(capture_mode_text(mode), app.capture_mode == mode);
        ui::hover_text(kModeLocked, ui::HoverWhen::WhileDisabled);
    }
    if (section.header_clicked) {
        app.capture_mode = mode;
    }
    return section.open;
}

}  // namespace

std::string averaging_notice(const App& app) {
    if (app.capture_mode == CaptureMode::Periodic) {
        return {};
    }
    return fmt::format("❕Number of averages is not taken into account in {}.",
                       app.sensor_class_100 ? "Burst/Trigger modes" : "Burst mode");
}

void capture_mode_selector(App& app) {
    // The frame update and the file writer act on the mode they find in each frame, so changing
    // it under a capture would turn the capture into another one nobody asked for.
    const bool locked = multi_capture_under_way(app);
    auto column = ui::Layout::vertical("capture_modes");
    {
        auto row = ui::Layout::horizontal("burst_row");
        {
            ui::DisabledScope disabled(!app.sensor_class_100 || locked);
            if (ui::selectable(capture_mode_text(CaptureMode::Burst),
                               app.capture_mode == CaptureMode::Burst)) {
                app.capture_mode = CaptureMode::Burst;
            }
            ui::hover_text(app.sensor_class_100 ? kModeLocked : kNotForThisModel,
                           ui::HoverWhen::WhileDisabled);
        }
        ui::space(130);
    }
    if (mode_section(app, "my_collapsing_state", CaptureMode::Periodic, locked)) {
        {
            auto row = ui::Layout::horizontal("interval_row");
            ui::label("Interval (s):");
            ui::slider("multi_interval", app.multi_interval_s, 0.1, 60.0,
                       {.decimals = 1, .width = kSectionBarWidth});
        }
        ui::space(5);
        {
            auto row = ui::Layout::horizontal("progress_row");
            ui::label("Progress:");
            const float fraction =
                static_cast<float>(app.multi_done) / static_cast<float>(app.multi_count);
            ui::progress_bar(fraction, fmt::format("{} / {}", app.multi_done, app.multi_count),
                             app.multi_running, kProgressWidth);
        }
        ui::space(5);
    }
    if (mode_section(app, "my_collapsing_state2", CaptureMode::Trigger, locked)) {
        auto row = ui::Layout::horizontal("timeout_row");
        ui::label("Time-out (s):");
        ui::slider("trigger_timeout", app.trigger_timeout_s, 5.0, 36000.0,
                   {.logarithmic = true, .width = kSectionBarWidth});
    }
}

void capture_settings(App& app) {
    {
        ui::Grid grid("capture_settings_grid", 2, {.spacing = {15, 4}, .striped = true});
        ui::label("Number of\nmeasurements:");
        ui::slider("multi_count", app.multi_count, app.multi_count_range.start,
                   app.multi_count_range.end, {.logarithmic = true});
        grid.end_row();
        ui::label("Read-out Modes:");
        capture_mode_selector(app);
        grid.end_row();
    }
    if (const std::string notice = averaging_notice(app); !notice.empty()) {
        ui::space(10);
        ui::label(notice, {.italic = true, .wrap = true});
    }
}

void save_multi_spectra_button(App& app) {
    const double now = frame_clock_seconds(app);
    const bool allowed = multi_save_allowed(app);
    {
        ui::DisabledScope disabled(!allowed);
        const bool clicked = ui::button("Save Multi Spectra", {.min_size = {150, 30}}).clicked;
        ui::hover_text(kMissingFileName, ui::HoverWhen::WhileDisabled);
        ui::shortcut_hint("Ctrl+M");
        // Ctrl+M counts only this button's own rule, not a disabled panel around it, and starts
        // nothing while a capture is under way: only a click on the button starts over.
        if (clicked || (app.save_multi_request && allowed && !multi_capture_under_way(app))) {
            start_multi_capture(app, now);
        }
    }
    ui::space(5);
    if (app.capture_mode != CaptureMode::Periodic) {
        return;
    }
    ui::DisabledScope disabled(!app.multi_running);
    if (ui::button("Stop", {.min_size = {70, 22}})) {
        stop_periodic_capture(app, now);
    }
}

void multi_spectra_options(App& app) {
    {
        // Only the periodic Stop stays usable without an instrument.
        ui::DisabledScope no_device(!app.connected);
        ui::label("Multi Spectra Options:", {.strong = true});
        ui::space(5);
        capture_settings(app);
    }
    ui::space(10);
    {
        auto row = ui::Layout::horizontal("save_multi_row");
        save_multi_spectra_button(app);
    }
    if (ui::pointer_moving()) {
        app.save_options.status_dismissed = true;
    }
}

}  // namespace tarmel
