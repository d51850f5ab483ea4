#pragma once

// The rules of the two trace lists: which rows may be shown, hidden or cleared, and what their
// "Show/Hide All" boxes show and do. The views in views/traces.* draw the lists.

#include <cstddef>

namespace tarmel {

struct App;
struct TraceStore;

// "Show" and "Clear" (Main Panel) and the eye (Load Data) of slot `index` act only on a slot
// that holds data and is not the current one: the current slot is always shown.
bool trace_row_editable(const TraceStore& store, std::size_t index);

// Every slot that holds data is visible (true when none holds data).
bool all_data_traces_visible(const TraceStore& store);
// Every slot that holds data gets `visible`; empty slots keep their flag.
void set_data_traces_visible(TraceStore& store, bool visible);
// The slot loses its data and is hidden.
void clear_trace(TraceStore& store, std::size_t index);

// The loaded file has its Background / Reference row.
bool imported_has_background_row(const App& app);
bool imported_has_reference_row(const App& app);

// The displayed state of the Load Data list's "Show/Hide All": every imported trace with data,
// the live spectrum while there is one, and Background and Reference when the file has both.
bool imported_show_all_state(const App& app);
// A click on it, with the state it showed before.
void toggle_imported_show_all(App& app);

}  // namespace tarmel
