/*
 * Draws the modal questions and supplies the window names and frame styles that tell them apart.
 * Each window lays out a message grid and then a button grid, with empty labels filling the cells
 * around the contents. The buttons act by changing App flags; the exit confirmation may also write
 * the configuration. "Close Program" in the connection warning only opens the exit confirmation,
 * and it is that window which requests the shutdown.
 */
#include "views/dialogs.h"

#include <string>

#include "model/app.h"
#include "model/config.h"
#include "platform/fatal.h"
#include "ui/images.h"

namespace tarmel {

namespace {

const ImVec2 kGridSpacing{35, 5};
const ImVec2 kButtonSize{80, 25};
constexpr float kButtonColumnWidth = 110;

// The grids place their contents through empty cells; an empty label is such a cell.
void empty_cell() {
    ui::label("");
}

// A row that holds one empty cell and nothing else.
void empty_row(ui::Grid& grid) {
    empty_cell();
    grid.end_row();
}

}  // namespace

// ImGui displays the part before "##" but builds the window's identity from the whole string, so
// the two windows titled "⚠ Warning" stay separate in position and state.
const char* dialog_window_name(DialogKind kind) {
    switch (kind) {
        case DialogKind::ConnectionWarning:
            return "⚠ Warning##connection_warning";
        case DialogKind::ExitConfirmation:
            return "⚠ Warning##exit_confirmation";
        case DialogKind::FreezeWarning:
            return "⚠ Warning!##freeze_warning";
        case DialogKind::UpdateNotice:
            return "Update Available!";
    }
    // Reached only by a value outside the enum. Without a default case the compiler can warn when
    // a new kind is not handled.
    fatal("Unexpected index");
}

// Sets what all dialogs share first, then the margin and stroke by kind. A new kind needs a case
// here and in dialog_window_name, or it ends in fatal.
ui::WindowOptions dialog_window_options(DialogKind kind, bool dark_mode) {
    ui::WindowOptions options;
    options.rounding = 5;
    options.offset = {0, 0};
    // The shadow is denser in the dark theme, with an alpha of 180 against 80 of 255. The cast is
    // needed because braces reject narrowing an int that is not a constant.
    options.shadow =
        ui::Shadow{.offset = {4, 8},
                   .blur = 26,
                   .spread = 20,
                   .color = {0, 0, 0, static_cast<std::uint8_t>(dark_mode ? 180 : 80)}};
    options.stroke_width = 3;
    const ui::Color red = dark_mode ? ui::rgb(82, 15, 17) : ui::rgb(164, 29, 33);
    switch (kind) {
        case DialogKind::ConnectionWarning:
            // No margin: the empty rows and cells of this window's grids keep the contents off the
            // frame.
            options.inner_margin = {0, 0};
            options.stroke = red;
            return options;
        case DialogKind::ExitConfirmation:
            options.inner_margin = {0, 0};
            options.stroke = ui::rgb(206, 206, 206);
            return options;
        case DialogKind::FreezeWarning:
        case DialogKind::UpdateNotice:
            options.inner_margin = {35, 30};
            options.stroke = red;
            return options;
    }
    fatal("Unexpected index");
}

void connection_warning_window(App& app) {
    // The device is gone, so a capture that was about to be confirmed cannot run.
    app.freeze_warning_pending = false;

    ui::Window window(dialog_window_name(DialogKind::ConnectionWarning),
                      dialog_window_options(DialogKind::ConnectionWarning, app.dark_mode));
    {
        ui::Grid grid("connection_warning_message", 3,
                      {.min_column_width = 65, .spacing = kGridSpacing});
        // The empty rows add space above the message, and the empty cells on either side put it in
        // the middle of three columns.
        empty_row(grid);
        empty_row(grid);
        empty_cell();
        {
            ui::Layout row = ui::Layout::horizontal("connection_warning_spinner");
            ui::label("Attempting connection to device");
            ui::spinner();
        }
        empty_cell();
        grid.end_row();
    }
    // The braces above have closed the message grid, so this one follows it with its own column
    // width instead of nesting inside it.
    ui::Grid grid("connection_warning_buttons", 3, {.min_column_width = kButtonColumnWidth});
    empty_cell();
    if (ui::button("Close Program", {.min_size = kButtonSize})) {
        // The warning's own flag stays set, so the warning is still there if the user cancels the
        // exit.
        app.exit_dialog_open = true;
    }
    if (ui::button("Okay", {.min_size = kButtonSize})) {
        // Only hides the window. device_status reads the same flag and turns the dot from grey to
        // red.
        app.show_connection_warning = false;
    }
    grid.end_row();
    empty_row(grid);
    empty_row(grid);
}

void exit_confirmation_window(App& app) {
    ui::Window window(dialog_window_name(DialogKind::ExitConfirmation),
                      dialog_window_options(DialogKind::ExitConfirmation, app.dark_mode));
    {
        ui::Grid grid("exit_confirmation_message", 3,
                      {.min_column_width = 85, .spacing = kGridSpacing});
        empty_row(grid);
        empty_row(grid);
        empty_cell();
        ui::label("Are you sure you want to exit?");
        empty_cell();
        grid.end_row();
    }
    ui::Grid grid("exit_confirmation_buttons", 3, {.min_column_width = kButtonColumnWidth});
    empty_cell();
    if (ui::button("Close Program", {.min_size = kButtonSize})) {
        // The weekly check was off at start and has been switched back on: reset the stored
        // date so that the next start consults the release list at once.
        if (app.config && app.updates_ignored_at_start && !app.config->ignore_updates) {
            save_config(app.services.app_data_dir, *app.config, std::string(DEFAULT_LAST_CHECK));
        }
        // Runs whether or not the date was reset. Any save has been made by now, before the
        // shutdown is requested.
        app.exit_dialog_open = false;
        app.shutdown_requested = true;
    }
    if (ui::button("Cancel", {.min_size = kButtonSize})) {
        // Changes nothing else, so the program goes on in the state it had before the question.
        app.exit_dialog_open = false;
    }
    grid.end_row();
    empty_row(grid);
    empty_row(grid);
}

void freeze_warning_window(App& app) {
    ui::Window window(dialog_window_name(DialogKind::FreezeWarning),
                      dialog_window_options(DialogKind::FreezeWarning, app.dark_mode));
    {
        ui::Grid grid("freeze_warning_message", 3, {.spacing = kGridSpacing});
        empty_row(grid);
        empty_cell();
        {
            // Icon, text and the trailing blank share one row layout and so count as a single
            // cell, the middle one.
            ui::Layout row = ui::Layout::horizontal("freeze_warning_icon");
            ui::image("bytes://images/warning.png", {40, 40}, 5);
            ui::label(app.freeze_warning_text);
            empty_cell();
        }
        empty_cell();
        grid.end_row();
        empty_row(grid);
    }
    ui::Grid grid("freeze_warning_buttons", 3, {.spacing = kGridSpacing});
    // Two empty cells push the question into the third column; the choice buttons below repeat
    // them to line up with it.
    empty_cell();
    empty_cell();
    ui::label("Are you sure you want to continue?");
    grid.end_row();
    empty_cell();
    empty_cell();
    {
        ui::Layout row = ui::Layout::horizontal("freeze_warning_choice");
        if (ui::button("Continue")) {
            // The acquisition step of this same frame runs the capture.
            app.freeze_warning_pending = false;
            app.multi_running = true;
        }
        if (ui::button("Cancel")) {
            // Leaves multi_running as it is, so the capture is not started.
            app.freeze_warning_pending = false;
        }
    }
    grid.end_row();
    empty_row(grid);
}

}  // namespace tarmel
