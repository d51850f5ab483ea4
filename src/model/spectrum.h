#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "model/range.h"
#include "model/y_modes.h"

namespace tarmel {

// One value per pixel; the instrument delivers 2048, a data file may hold any number.
using Spectrum = std::vector<double>;

struct App;
struct TraceStore;

// Combines two arrays element by element. Equal lengths pair index with index; an array of
// exactly one value combines with every element of the other. Any other pair of lengths (a
// damaged data file) has no result, so nothing reads past either array.
template <class Op>
std::optional<Spectrum> combine_elementwise(std::span<const double> a, std::span<const double> b,
                                            Op op) {
    Spectrum out;
    if (a.size() == b.size()) {
        out.resize(a.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            out[i] = op(a[i], b[i]);
        }
    } else if (a.size() == 1) {
        out.resize(b.size());
        for (std::size_t i = 0; i < b.size(); ++i) {
            out[i] = op(a[0], b[i]);
        }
    } else if (b.size() == 1) {
        out.resize(a.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            out[i] = op(a[i], b[0]);
        }
    } else {
        return std::nullopt;
    }
    return out;
}

Spectrum counts_to_f64(std::span<const std::uint16_t> counts);

// (S - B) / (R - B); absent unless all three are present and their lengths combine.
std::optional<Spectrum> transmission(const std::optional<Spectrum>& background,
                                     const std::optional<Spectrum>& reference,
                                     const std::optional<Spectrum>& spectrum);
std::optional<Spectrum> transmission(const App& app, const std::optional<Spectrum>& spectrum);

// -log10((S - B) / (R - B)); absent under the same conditions as `transmission`.
std::optional<Spectrum> absorbance(const std::optional<Spectrum>& background,
                                   const std::optional<Spectrum>& reference,
                                   const std::optional<Spectrum>& spectrum);
std::optional<Spectrum> absorbance(const App& app, const std::optional<Spectrum>& spectrum);

// The same pair for a trace read from a data file, with that file's Background and Reference.
std::optional<Spectrum> imported_transmission(const std::optional<Spectrum>& file_background,
                                              const std::optional<Spectrum>& file_reference,
                                              const std::optional<Spectrum>& trace);
// T * (Rf - Bf) + Bf: counts back from a transmission trace.
std::optional<Spectrum> imported_raw_from_transmission(
    const std::optional<Spectrum>& file_background, const std::optional<Spectrum>& file_reference,
    const std::optional<Spectrum>& trace);

// Values of an imported trace stored in `file_mode` ("Raw", "Transmission" or "Absorbance"),
// as the Load Data plot shows them in `shown`. Absent when a needed row is missing, the
// lengths do not combine or the file mode is none of the three texts.
std::optional<Spectrum> convert_imported_trace(const std::optional<Spectrum>& trace,
                                               std::string_view file_mode, YMode shown,
                                               const std::optional<Spectrum>& file_background,
                                               const std::optional<Spectrum>& file_reference);

Spectrum pow10_neg(std::span<const double> values);
Spectrum neg_log10(std::span<const double> values);
Spectrum scale_by(std::span<const double> values, double k);
Spectrum reciprocal_scaled(std::span<const double> values, double k);
void reciprocal_scaled_in_place(std::span<double> values, double k);

// Minimum and maximum that skip NaN; `start` comes back when no number takes part.
double nan_min(std::span<const double> values, double start);
double nan_max(std::span<const double> values, double start);

// Main Panel "Autoscale Y": (0, max) of the current trace in the current mode; (0, -inf) when the
// trace is hidden or has nothing to show in that mode.
Range autoscale_live_trace(const TraceStore& traces, const YModes& y_modes,
                           const std::optional<Spectrum>& background,
                           const std::optional<Spectrum>& reference);
Range autoscale_live_trace(const App& app);

// Widens (start_min, start_max) by every visible imported trace as the Load Data plot draws it.
Range autoscale_imported_traces(const TraceStore& traces, std::string_view file_mode, YMode shown,
                                const std::optional<Spectrum>& file_background,
                                const std::optional<Spectrum>& file_reference, double start_min,
                                double start_max);

// Load Data "Autoscale Y": the latest spectrum (shown or not) and the visible imported traces in
// the Load Data mode, infinite ends replaced by that mode's bounds; (+inf, -inf) when nothing
// takes part.
Range autoscale_loaddata(const std::optional<Spectrum>& latest,
                         const std::optional<Spectrum>& background,
                         const std::optional<Spectrum>& reference, const TraceStore& imported,
                         std::string_view file_mode, const std::optional<Spectrum>& file_background,
                         const std::optional<Spectrum>& file_reference,
                         const YModes& loaddata_modes);

// Target-range lines: y shifted by +p % and -p %.
Spectrum shift_up(std::span<const double> values, std::int32_t percent);
Spectrum shift_down(std::span<const double> values, std::int32_t percent);

}  // namespace tarmel
