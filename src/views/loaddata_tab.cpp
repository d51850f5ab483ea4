/*
 * Draws the settings panel for an imported data file, and separately the line that reports how a
 * load ended. The panel is drawn from top to bottom with disabled scopes that narrow what is
 * usable: everything under a modal question, the capture controls without an instrument, and the
 * metadata and axis groups before a first import. Importing a file or reloading its settings
 * happens in the middle of drawing, and the groups below read app.imported afterwards in the same
 * frame. The status line gets all its state as arguments and does not depend on the panel.
 */
#include "views/loaddata_tab.h"

#include <filesystem>
#include <system_error>

#include "model/app.h"
#include "model/loaddata.h"
#include "model/main_panel_saving.h"
#include "platform/text.h"
#include "ui/group_frame.h"
#include "ui/images.h"
#include "ui/widgets.h"
#include "views/axis_controls.h"
#include "views/main_panel.h"
#include "views/traces.h"

namespace tarmel {

namespace {

constexpr float kIndent = 20;

void spaced_separator() {
    ui::space(10);
    ui::separator(6);
    ui::space(10);
}

// The error_code overload does not throw, and a path that cannot be examined counts as missing. A
// directory counts as existing too.
bool names_existing_entry(const std::filesystem::path& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(path, ec);
}

}  // namespace

void load_data_side_panel(App& app) {
    ui::DisabledScope modal(app.exit_dialog_open || app.freeze_warning_pending);
    device_controls(app);
    ui::ScrollArea scroll("load_data_side_panel_scroll");
    {
        auto row = ui::Layout::horizontal("trace_mode_row");
        ui::space(30);
        imported_trace_mode_radios(app);
    }
    ui::space(10);
    {
        // Closed again before the file group, so that files can be imported without an instrument.
        // device_controls above opens a scope of its own for the same condition.
        ui::DisabledScope no_device(!app.connected);
        background_reference_controls(app);
    }
    // Must stay outside the scope opened next, or the first import could never be made. That scope
    // reads its flag only after the import button has had its turn.
    selected_file_group(app);
    // Until a file is imported there is nothing to describe, mark or scale.
    ui::DisabledScope no_file(app.loaddata_shows_logo);
    imported_metadata_group(app);
    imported_axes_group(app);
}

void imported_trace_mode_radios(App& app) {
    // A reference into the imported data, so a click takes effect at once. Raw and the two derived
    // modes are enabled separately, and a selected mode that becomes disabled stays selected here.
    YMode& mode = app.imported.y_modes.mode;
    const bool raw = imported_raw_mode_enabled(app);
    const bool derived = imported_derived_modes_enabled(app);
    for (const YMode m : {YMode::Raw, YMode::Transmission, YMode::Absorbance}) {
        // With derived false and raw true, for example, "Raw" can be chosen while "Transmission"
        // and "Absorbance" are greyed out.
        ui::DisabledScope disabled(!(m == YMode::Raw ? raw : derived));
        if (ui::radio(y_mode_text(m), mode == m)) {
            mode = m;
        }
    }
}

void selected_file_group(App& app) {
    ui::label("Selected file:");
    {
        auto row = ui::Layout::horizontal("selected_file_row");
        ui::space(kIndent);
        selected_file_label(app);
    }
    ui::space(10);
    {
        auto row = ui::Layout::horizontal("import_file_row");
        ui::space(kIndent);
        import_file_button(app);
    }
    ui::space(10);
    {
        auto row = ui::Layout::horizontal("import_settings_outer_row");
        ui::space(kIndent);
        import_settings_row(app);
    }
}

void selected_file_label(App& app) {
    const std::filesystem::path& path = app.imported.file_path;
    // The disk is asked in every frame, so a file deleted or moved after its import turns into "No
    // file selected" at the next drawing.
    if (names_existing_entry(path)) {
        // A byte that is not UTF-8 would make the toolkit's decoder swallow what follows it.
        ui::label(display_text(path.native()), {.wrap = true});
    } else {
        ui::label("No file selected", {.italic = true, .weak = true});
    }
}

void import_file_button(App& app) {
    if (ui::button("Import file", {.min_size = {150, 30}})) {
        // The dialog and the reading block this frame until the user has chosen.
        import_data_file(app, frame_clock_seconds(app));
    }
    if (ui::pointer_moving()) {
        app.save_options.status_dismissed = true;
    }
}

void import_settings_row(App& app) {
    auto row = ui::Layout::horizontal("import_settings_row");
    // Adds to the indent of the surrounding row, which puts the checkbox at least 40 points in.
    ui::space(kIndent);
    ui::checkbox("Import Settings", app.imported.import_settings);
    if (ui::button("⟳")) {
        // Also before any import: the empty record's values, brought into the allowed ranges.
        take_over_file_settings(app);
    }
    // Belongs to the button just drawn, so it has to come before the next label.
    ui::hover_text("Reload Settings");
    ui::label("Reload File Settings");
}

void imported_metadata_group(App& app) {
    ui::space(25);
    ui::label("Imported file metadata:");
    {
        ui::GroupFrame frame("metadata_frame");
        imported_metadata_grid(app);
    }
    ui::space(20);
    {
        auto row = ui::Layout::horizontal("target_range_outer_row");
        target_range_row(app);
    }
    ui::space(20);
    {
        ui::Grid grid("imported_trace_list_grid", 3,
                      {.min_column_width = 140, .spacing = {20, 4}, .striped = true});
        // The grid is passed on because the list ends its own rows.
        imported_trace_list(app, grid);
    }
    spaced_separator();
}

void imported_metadata_grid(App& app) {
    ui::Grid grid("imported_metadata_grid", 2,
                  {.min_column_width = 140, .spacing = {25, 4}, .striped = true});
    // The rows are taken from the metadata anew in each frame, so a newly imported file needs no
    // refresh step.
    for (const MetadataRow& row : imported_metadata_rows(app.imported.file.metadata)) {
        ui::label(row.label);
        ui::label(row.value);
        grid.end_row();
    }
}

void target_range_row(App& app) {
    ImportedData& imported = app.imported;
    auto row = ui::Layout::horizontal("target_range_row");
    ui::label("Target Range:");
    ui::slider("target_range", imported.target_range_percent, 0, 100, {.suffix = "%"});
    if (ui::selectable("👁", imported.show_target_range, {.font = {.size = 16}})) {
        // Flips only the visibility. The percentage is kept, so showing the range again brings
        // back the same setting.
        imported.show_target_range = !imported.show_target_range;
    }
}

void imported_axes_group(App& app) {
    {
        ui::Grid grid("imported_axis_grid", 2, {.spacing = {60, 4}, .striped = true});
        imported_axis_controls(app);
    }
    spaced_separator();
}

// Draws the picture and the text without a layout of its own, so the caller decides how they are
// placed. When nothing is due it returns before drawing, which leaves the caller free to use the
// place. The text passed in is used only for a failure.
bool load_status_line(double loaded_at, bool load_failed, bool dismissed,
                      const std::string& status_text, double now) {
    // Here `now` comes before `dismissed`, unlike in this function's own parameters. A double and
    // a bool convert into each other, so the compiler would accept a swap.
    if (!load_status_visible(loaded_at, now, dismissed)) {
        return false;
    }
    if (load_failed) {
        ui::image("bytes://images/cross.png", {20, 20});
        ui::label(status_text, {.color = ui::rgb(164, 29, 33)});
    } else {
        ui::image("bytes://images/tick.png", {20, 20});
        ui::label("File loaded successfully!", {.color = ui::rgb(26, 147, 111)});
    }
    return true;
}

}  // namespace tarmel
