/*
 * Builds, fills, clears and reads the fixed set of trace slots that a store holds. Access by index
 * goes through trace_at, which stops the program on a bad index. New spectra land in whichever
 * slot is current, while a loaded file replaces all slots at once and leaves the current one
 * selected.
 */
#include "model/traces.h"

#include <utility>

#include "platform/fatal.h"

namespace tarmel {

namespace {

Trace fresh_trace(std::size_t index) {
    return Trace{kTraceNames[index], std::nullopt, kTraceColors[index], false};
}

}  // namespace

TraceStore empty_trace_store() {
    TraceStore store;
    for (std::size_t i = 0; i < kTraceCount; ++i) {
        store.traces[i] = fresh_trace(i);
    }
    store.current = 0;
    return store;
}

const Trace& trace_at(const TraceStore& store, std::size_t index) {
    if (index >= store.traces.size()) {
        fatal("Unexpected index");
    }
    return store.traces[index];
}

Trace& trace_at(TraceStore& store, std::size_t index) {
    if (index >= store.traces.size()) {
        fatal("Unexpected index");
    }
    return store.traces[index];
}

Rgba trace_draw_color(std::size_t index, bool dark_mode) {
    if (index >= kTraceCount) {
        fatal("Unexpected index");
    }
    // Only the last slot, index 4, depends on the theme; the others use the same colour in both.
    if (index == kTraceCount - 1 && !dark_mode) {
        return kTrace5LightThemeColor;
    }
    return kTraceColors[index];
}

void store_spectrum(TraceStore& store, std::optional<Spectrum> spectrum) {
    Trace& trace = trace_at(store, store.current);
    // An absent spectrum also overwrites, so the slot's earlier data is lost.
    trace.data = std::move(spectrum);
    trace.visible = true;
}

void clear_traces(TraceStore& store) {
    for (Trace& trace : store.traces) {
        trace.data.reset();
        trace.visible = false;
    }
}

std::optional<Spectrum> trace_data(const TraceStore& store, std::uint8_t index) {
    return trace_at(store, index).data;
}

void set_imported_traces(TraceStore& store, std::array<std::optional<Spectrum>, kTraceCount> rows) {
    for (std::size_t i = 0; i < kTraceCount; ++i) {
        // Starting from a fresh trace restores the slot's name and colour along with its data, so
        // nothing of the previous file remains.
        Trace trace = fresh_trace(i);
        trace.visible = rows[i].has_value();
        trace.data = std::move(rows[i]);
        store.traces[i] = std::move(trace);
    }
}

}  // namespace tarmel
