#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "model/color.h"
#include "model/spectrum.h"

namespace tarmel {

inline constexpr std::size_t kTraceCount = 5;

// One numbered slot of a trace store.
struct Trace {
    std::string_view name;
    std::optional<Spectrum> data;
    Rgba color;
    bool visible = false;
};

struct TraceStore {
    std::array<Trace, kTraceCount> traces;
    // Acquired store: the slot that receives the next spectrum; imported store: the selected trace.
    std::uint8_t current = 0;
};

// Slot names; the first really has a trailing blank and the others do not.
inline constexpr std::array<std::string_view, kTraceCount> kTraceNames = {
    "Trace 1 ", "Trace 2", "Trace 3", "Trace 4", "Trace 5"};
inline constexpr std::array<Rgba, kTraceCount> kTraceColors = {
    Rgba{164, 29, 33}, Rgba{13, 59, 102}, Rgba{255, 203, 64}, Rgba{26, 147, 111},
    Rgba{206, 206, 206}};
// The light grey of slot 5 would vanish on a light background.
inline constexpr Rgba kTrace5LightThemeColor{56, 56, 56};

// Five named, coloured, empty and hidden traces; current slot 0.
TraceStore empty_trace_store();

// The trace at `index`; an index past the five slots stops the program ("Unexpected index").
const Trace& trace_at(const TraceStore& store, std::size_t index);
Trace& trace_at(TraceStore& store, std::size_t index);

// The colour a widget draws slot `index` in, for the theme in use.
Rgba trace_draw_color(std::size_t index, bool dark_mode);

// The current slot gets the spectrum (absent stays absent) and becomes visible.
void store_spectrum(TraceStore& store, std::optional<Spectrum> spectrum);

// Every trace loses its data and is hidden; the current slot stays.
void clear_traces(TraceStore& store);

// A copy of one trace's data.
std::optional<Spectrum> trace_data(const TraceStore& store, std::uint8_t index);

// Replaces the five traces by the trace rows of a loaded file; a trace is shown exactly when its
// row is present. The selected slot stays, even when it is now empty.
void set_imported_traces(TraceStore& store, std::array<std::optional<Spectrum>, kTraceCount> rows);

}  // namespace tarmel
