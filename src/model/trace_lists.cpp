/*
 * Works out which trace slots may be edited, clears or hides them, and derives and flips one
 * combined show-all state. That state is not stored: it is computed on demand from the trace
 * flags, the live-spectrum flag and the two row flags, and a toggle writes its opposite back into
 * those flags. Empty slots never hold the state back.
 */
#include "model/trace_lists.h"

#include <algorithm>

#include "model/app.h"
#include "model/load_file.h"
#include "model/traces.h"

namespace tarmel {

namespace {

bool has_row(const App& app, RowIndex row) {
    return app.imported.file.rows[static_cast<std::size_t>(row)].has_value();
}

}  // namespace

bool trace_row_editable(const TraceStore& store, std::size_t index) {
    // trace_at checks the index first, so one past the slots stops the program instead of giving
    // false.
    return trace_at(store, index).data.has_value() && index != store.current;
}

bool all_data_traces_visible(const TraceStore& store) {
    return std::all_of(store.traces.begin(), store.traces.end(),
                       [](const Trace& t) { return !t.data || t.visible; });
}

void set_data_traces_visible(TraceStore& store, bool visible) {
    for (Trace& trace : store.traces) {
        if (trace.data) {
            trace.visible = visible;
        }
    }
}

void clear_trace(TraceStore& store, std::size_t index) {
    Trace& trace = trace_at(store, index);
    trace.data.reset();
    trace.visible = false;
}

bool imported_has_background_row(const App& app) {
    return has_row(app, RowIndex::Background);
}

bool imported_has_reference_row(const App& app) {
    return has_row(app, RowIndex::Reference);
}

bool imported_show_all_state(const App& app) {
    bool shown = all_data_traces_visible(app.imported.traces);
    if (app.latest_spectrum) {
        shown = shown && app.loaddata_show_live;
    }
    // With just one of the two rows loaded, neither flag affects the result.
    if (imported_has_background_row(app) && imported_has_reference_row(app)) {
        shown = shown && app.imported.has_background && app.imported.has_reference;
    }
    return shown;
}

void toggle_imported_show_all(App& app) {
    // Taken before any flag is written, because the writes below change what it is computed from.
    // With two data traces and one hidden, the state is false, so the first toggle shows both.
    const bool show = !imported_show_all_state(app);
    set_data_traces_visible(app.imported.traces, show);
    // Either row suffices here, although the displayed state counts them only as a pair.
    if (imported_has_background_row(app) || imported_has_reference_row(app)) {
        app.imported.has_background = show;
        app.imported.has_reference = show;
    }
    if (app.latest_spectrum) {
        app.loaddata_show_live = show;
    }
}

}  // namespace tarmel
