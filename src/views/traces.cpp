/*
 * Draws both trace lists row by row and applies each click at once to the trace store or the flag
 * behind the widget, so rows further down in the same frame already see the change. The two lists
 * share slot_legend, which reports clicks but leaves it to the caller to change the current slot.
 * Rows repeat the same widget names, so each is drawn inside an id scope of its own, and the order
 * of cells before end_row decides their columns.
 */
#include "views/traces.h"

#include <cstdio>
#include <string>

#include "model/app.h"
#include "model/trace_lists.h"
#include "model/traces.h"
#include "ui/widgets.h"

namespace tarmel {

namespace {

constexpr std::string_view kDot = "⏺";
constexpr std::string_view kEye = "👁";
constexpr float kEyeTextSize = 16;

constexpr ui::Color kLiveColor = ui::rgb(144, 238, 144);
constexpr ui::Color kBackgroundColor = ui::rgb(191, 97, 100);
constexpr ui::Color kReferenceColor = ui::rgb(255, 120, 90);

// What the user did goes to standard output, not to the log.
void print_line(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    // Makes the line appear at once even when standard output is a pipe or file and therefore
    // buffered in blocks.
    std::fflush(stdout);
}

void dot(ui::Color color) {
    ui::label(kDot, {.color = color});
}

// The slot's radio button and dot; returns the radio's response.
ui::Response slot_legend(const TraceStore& store, std::size_t index, bool dark_mode) {
    auto row = ui::Layout::horizontal("legend");
    const ui::Response r = ui::radio(trace_at(store, index).name, store.current == index);
    dot(trace_dot_color(index, dark_mode));
    return r;
}

// An eye that toggles `shown`; it shows itself selected only when `selected`.
void eye(bool enabled, bool selected, bool& shown) {
    // `selected` is separate from `shown` for the live row: without a spectrum its eye looks
    // unselected while loaddata_show_live keeps its value, so the choice is still there when live
    // data arrives.
    ui::DisabledScope disabled(!enabled);
    if (ui::selectable(kEye, selected, {.font = {.size = kEyeTextSize}})) {
        shown = !shown;
    }
}

// Legend and eye of the live, Background or Reference row.
void line_row(std::string_view id, ui::Color color, std::string_view text, bool present,
              bool eye_enabled, bool selected, bool& shown, float space_after = 0) {
    ui::IdScope scope(id);
    {
        ui::DisabledScope disabled(!present);
        auto legend = ui::Layout::horizontal("legend");
        dot(color);
        ui::label(text);
    }
    {
        auto cell = ui::Layout::horizontal("eye");
        eye(eye_enabled, selected, shown);
        ui::space(space_after);
    }
}

}  // namespace

ui::Color trace_dot_color(std::size_t index, bool dark_mode) {
    const Rgba c = trace_draw_color(index, dark_mode);
    return {c.r, c.g, c.b, c.a};
}

void main_trace_list(App& app, ui::Grid& grid) {
    TraceStore& store = app.traces;
    for (std::size_t i = 0; i < kTraceCount; ++i) {
        ui::IdScope scope(static_cast<int>(i));
        const ui::Response legend = slot_legend(store, i, app.dark_mode);
        if (legend.clicked) {
            store.current = static_cast<std::uint8_t>(i);
        }
        // Outside the disabled scope below, so a right click empties the slot even when the row's
        // "Show" and "Clear" are greyed out.
        if (legend.right_clicked) {
            clear_trace(store, i);
        }
        {
            ui::DisabledScope disabled(!trace_row_editable(store, i));
            ui::checkbox("Show", trace_at(store, i).visible);
            if (ui::button("Clear")) {
                clear_trace(store, i);
                print_line("Clear " + std::string(trace_at(store, i).name) + ".\n");
            }
        }
        grid.end_row();
    }
    ui::label("");
    bool all_shown = all_data_traces_visible(store);
    // The checkbox flips all_shown, so the state before the click is kept. If one trace is hidden,
    // was_shown is false and a click shows them all; if none is hidden, a click hides them all.
    const bool was_shown = all_shown;
    if (ui::checkbox("Show/Hide All", all_shown)) {
        set_data_traces_visible(store, !was_shown);
    }
    {
        auto row = ui::Layout::horizontal("clear_all_row");
        if (ui::button("Clear All")) {
            clear_traces(store);
            print_line("Clear all traces.\n");
        }
        ui::space(35);
    }
    grid.end_row();
}

void imported_trace_list(App& app, ui::Grid& grid) {
    ImportedData& imported = app.imported;
    TraceStore& store = imported.traces;
    const bool live = app.latest_spectrum.has_value();
    const bool background_row = imported_has_background_row(app);
    const bool reference_row = imported_has_reference_row(app);
    // The file's Background and Reference are counts; they only fit a raw Main Panel.
    const bool raw = app.y_modes.mode == YMode::Raw;

    line_row("live", kLiveColor, "Live Data", live, live, live && app.loaddata_show_live,
             app.loaddata_show_live);
    grid.end_row();
    // The eye toggles has_background itself, so that field serves as the row's shown flag. Whether
    // the row is enabled comes from background_row, and the eye also needs raw mode.
    line_row("background", kBackgroundColor, "Background", background_row, background_row && raw,
             imported.has_background, imported.has_background);
    grid.end_row();
    line_row("reference", kReferenceColor, "Reference", reference_row, reference_row && raw,
             imported.has_reference, imported.has_reference, 20);
    grid.end_row();

    // Visibility of the selected trace is restored on each pass, not once per frame, because a
    // click in one row can move the selection before the next is drawn. Hiding the selected trace
    // with its eye therefore lasts until the next pass or frame at most.
    for (std::size_t i = 0; i < kTraceCount; ++i) {
        // The selected imported trace is always shown.
        trace_at(store, store.current).visible = true;
        ui::IdScope scope(static_cast<int>(i));
        Trace& trace = trace_at(store, i);
        {
            // Closed before the eye is drawn, so that the eye depends on trace_row_editable alone.
            ui::DisabledScope disabled(!trace.data.has_value());
            if (slot_legend(store, i, app.dark_mode).clicked) {
                store.current = static_cast<std::uint8_t>(i);
                trace.visible = true;
            }
        }
        eye(trace_row_editable(store, i), trace.visible, trace.visible);
        grid.end_row();
    }

    ui::label("");
    {
        auto row = ui::Layout::horizontal("show_all_row");
        ui::space(4);
        // A local copy that just gives the checkbox its tick; its flipped value is dropped, and
        // toggle_imported_show_all works out the new state from App.
        bool all_shown = imported_show_all_state(app);
        if (ui::checkbox("Show/Hide All", all_shown)) {
            toggle_imported_show_all(app);
        }
    }
    grid.end_row();
}

}  // namespace tarmel
