/*
 * Converts spectra between raw counts, transmission and absorbance, and derives the y ranges for
 * autoscaling from the converted values. Live data is paired with the live Background and
 * Reference, imported traces with the rows of their own file, and both paths end in the same
 * transmission formula. A missing input or lengths that do not combine travel up as an empty
 * optional, and the autoscale functions leave such a trace out. Divisions and logarithms are not
 * guarded, so infinities and NaN can appear in the results; the range code below is written to
 * cope with them.
 */
#include "model/spectrum.h"

#include <cmath>
#include <functional>
#include <limits>

#include "model/app.h"
#include "model/traces.h"
#include "platform/fatal.h"

namespace tarmel {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

template <class F>
Spectrum map_values(std::span<const double> values, F f) {
    Spectrum out(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        out[i] = f(values[i]);
    }
    return out;
}

std::optional<Spectrum> sub(std::span<const double> a, std::span<const double> b) {
    return combine_elementwise(a, b, std::minus<>{});
}

// Values of the live store's data in a y mode, with the live Background and Reference.
std::optional<Spectrum> in_live_mode(const std::optional<Spectrum>& data, YMode mode,
                                     const std::optional<Spectrum>& background,
                                     const std::optional<Spectrum>& reference) {
    // Raw passes the data through untouched, so it needs neither Background nor Reference; the
    // other two modes give nothing until both are present.
    switch (mode) {
        case YMode::Raw:
            return data;
        case YMode::Transmission:
            return transmission(background, reference, data);
        case YMode::Absorbance:
            return absorbance(background, reference, data);
    }
    fatal("Unexpected index");
}

}  // namespace

Spectrum counts_to_f64(std::span<const std::uint16_t> counts) {
    Spectrum out(counts.size());
    for (std::size_t i = 0; i < counts.size(); ++i) {
        out[i] = static_cast<double>(counts[i]);
    }
    return out;
}

// With B = 100, R = 1100 and S = 600 a pixel gives 500 / 1000 = 0.5. Where R equals B the divisor
// is zero, and the pixel becomes infinite, or NaN if S equals B too; the rest of the spectrum is
// unaffected.
std::optional<Spectrum> transmission(const std::optional<Spectrum>& background,
                                     const std::optional<Spectrum>& reference,
                                     const std::optional<Spectrum>& spectrum) {
    if (!spectrum || !background || !reference) {
        return std::nullopt;
    }
    auto numerator = sub(*spectrum, *background);
    auto denominator = sub(*reference, *background);
    if (!numerator || !denominator) {
        return std::nullopt;
    }
    return combine_elementwise(*numerator, *denominator, std::divides<>{});
}

std::optional<Spectrum> transmission(const App& app, const std::optional<Spectrum>& spectrum) {
    return transmission(app.background, app.reference, spectrum);
}

// Builds on `transmission`, so it is absent in the same cases. T = 0.1 gives 1, T = 0 gives +inf,
// and a negative T, which arises when S lies below B and R above it, gives NaN.
std::optional<Spectrum> absorbance(const std::optional<Spectrum>& background,
                                   const std::optional<Spectrum>& reference,
                                   const std::optional<Spectrum>& spectrum) {
    auto t = transmission(background, reference, spectrum);
    if (!t) {
        return std::nullopt;
    }
    return neg_log10(*t);
}

std::optional<Spectrum> absorbance(const App& app, const std::optional<Spectrum>& spectrum) {
    return absorbance(app.background, app.reference, spectrum);
}

std::optional<Spectrum> imported_transmission(const std::optional<Spectrum>& file_background,
                                              const std::optional<Spectrum>& file_reference,
                                              const std::optional<Spectrum>& trace) {
    return transmission(file_background, file_reference, trace);
}

// Inverse of the transmission formula: T = 0.5 with Bf = 100 and Rf = 1100 gives 0.5 * 1000 + 100
// = 600 counts. The order matters, since the background has to be added after the scaling.
std::optional<Spectrum> imported_raw_from_transmission(
    const std::optional<Spectrum>& file_background, const std::optional<Spectrum>& file_reference,
    const std::optional<Spectrum>& trace) {
    if (!trace || !file_background || !file_reference) {
        return std::nullopt;
    }
    auto span = sub(*file_reference, *file_background);
    if (!span) {
        return std::nullopt;
    }
    auto scaled = combine_elementwise(*trace, *span, std::multiplies<>{});
    if (!scaled) {
        return std::nullopt;
    }
    return combine_elementwise(*scaled, *file_background, std::plus<>{});
}

std::optional<Spectrum> convert_imported_trace(const std::optional<Spectrum>& trace,
                                               std::string_view file_mode, YMode shown,
                                               const std::optional<Spectrum>& file_background,
                                               const std::optional<Spectrum>& file_reference) {
    auto stored = y_mode_from_text(file_mode);
    if (!stored || !trace) {
        return std::nullopt;
    }
    // Comes before any use of the file's Background and Reference, so a trace shown in its stored
    // mode needs neither row.
    if (*stored == shown) {
        return trace;
    }
    switch (*stored) {
        case YMode::Raw: {
            // Both remaining targets go through transmission. An absent result is returned here as
            // it is, which keeps the dereference below valid.
            auto t = imported_transmission(file_background, file_reference, trace);
            if (shown == YMode::Transmission || !t) {
                return t;
            }
            return neg_log10(*t);
        }
        case YMode::Transmission:
            if (shown == YMode::Raw) {
                return imported_raw_from_transmission(file_background, file_reference, trace);
            }
            // Transmission and absorbance convert into each other without the file's Background
            // and Reference; only steps to or from raw counts need those rows.
            return neg_log10(*trace);
        case YMode::Absorbance: {
            // Absorbance is undone first: a stored 1 becomes T = 0.1, which is either the answer
            // or the input for the way back to counts.
            Spectrum t = pow10_neg(*trace);
            if (shown == YMode::Transmission) {
                return t;
            }
            return imported_raw_from_transmission(file_background, file_reference, t);
        }
    }
    fatal("Unexpected index");
}

Spectrum pow10_neg(std::span<const double> values) {
    return map_values(values, [](double v) { return std::pow(10.0, -v); });
}

Spectrum neg_log10(std::span<const double> values) {
    return map_values(values, [](double v) { return -std::log10(v); });
}

Spectrum scale_by(std::span<const double> values, double k) {
    return map_values(values, [k](double v) { return v * k; });
}

Spectrum reciprocal_scaled(std::span<const double> values, double k) {
    return map_values(values, [k](double v) { return k / v; });
}

void reciprocal_scaled_in_place(std::span<double> values, double k) {
    for (double& v : values) {
        v = k / v;
    }
}

// A comparison with NaN is false, so NaN values are passed over without a test of their own. The
// isnan check covers a NaN `start`, which the first value replaces. From +inf, the values NaN, 3,
// 1 give 1; an empty span gives `start` back.
double nan_min(std::span<const double> values, double start) {
    double running = start;
    for (double v : values) {
        if (std::isnan(running) || v < running) {
            running = v;
        }
    }
    return running;
}

double nan_max(std::span<const double> values, double start) {
    double running = start;
    for (double v : values) {
        if (std::isnan(running) || v > running) {
            running = v;
        }
    }
    return running;
}

Range autoscale_live_trace(const TraceStore& traces, const YModes& y_modes,
                           const std::optional<Spectrum>& background,
                           const std::optional<Spectrum>& reference) {
    // The maximum of -inf marks that nothing was measured. A trace whose values are all NaN ends
    // with the same pair, because `nan_max` then returns its start value.
    const Range empty{0.0, -kInf};
    const Trace& trace = trace_at(traces, traces.current);
    if (!trace.visible) {
        return empty;
    }
    auto values = in_live_mode(trace.data, y_modes.mode, background, reference);
    if (!values) {
        return empty;
    }
    double max = nan_max(*values, -kInf);
    // One pixel with T = 0 makes the absorbance maximum +inf, which is no usable axis end, so the
    // mode's own upper bound takes its place. The lower end is fixed at 0 whatever the data holds.
    if (max == kInf) {
        max = y_modes.current().bounds.max;
    }
    return {0.0, max};
}

Range autoscale_live_trace(const App& app) {
    return autoscale_live_trace(app.traces, app.y_modes, app.background, app.reference);
}

Range autoscale_imported_traces(const TraceStore& traces, std::string_view file_mode, YMode shown,
                                const std::optional<Spectrum>& file_background,
                                const std::optional<Spectrum>& file_reference, double start_min,
                                double start_max) {
    // The running ends carry over from trace to trace, so the result can only widen the start
    // range. Hidden traces and those that cannot be converted leave it as it was.
    double lo = start_min;
    double hi = start_max;
    for (std::size_t i = 0; i < kTraceCount; ++i) {
        const Trace& trace = trace_at(traces, i);
        if (!trace.visible) {
            continue;
        }
        auto values =
            convert_imported_trace(trace.data, file_mode, shown, file_background, file_reference);
        if (!values) {
            continue;
        }
        lo = nan_min(*values, lo);
        hi = nan_max(*values, hi);
    }
    return {lo, hi};
}

Range autoscale_loaddata(const std::optional<Spectrum>& latest,
                         const std::optional<Spectrum>& background,
                         const std::optional<Spectrum>& reference, const TraceStore& imported,
                         std::string_view file_mode, const std::optional<Spectrum>& file_background,
                         const std::optional<Spectrum>& file_reference,
                         const YModes& loaddata_modes) {
    // These are the neutral start values for a minimum and a maximum: without a live spectrum they
    // go on unchanged, and the first imported number replaces them.
    double lo = kInf;
    double hi = -kInf;
    if (auto live = in_live_mode(latest, loaddata_modes.mode, background, reference)) {
        lo = nan_min(*live, kInf);
        hi = nan_max(*live, -kInf);
    }
    Range range = autoscale_imported_traces(imported, file_mode, loaddata_modes.mode,
                                            file_background, file_reference, lo, hi);
    // Only the infinities that data can produce are replaced, -inf at the bottom and +inf at the
    // top. The opposite signs are the start values, so (+inf, -inf) passes through as the sign
    // that nothing took part.
    if (range.min == -kInf) {
        range.min = loaddata_modes.current().bounds.min;
    }
    if (range.max == kInf) {
        range.max = loaddata_modes.current().bounds.max;
    }
    return range;
}

// The shift is relative to each value, not a fixed offset: 5 % turns 1000 into 0.05 * 1000 + 1000
// = 1050. A negative y therefore moves further down.
Spectrum shift_up(std::span<const double> values, std::int32_t percent) {
    const double factor = static_cast<double>(percent) / 100.0;
    return map_values(values, [factor](double y) { return factor * y + y; });
}

Spectrum shift_down(std::span<const double> values, std::int32_t percent) {
    // The negative divisor carries the sign, so the formula stays that of `shift_up`: 5 % gives
    // -0.05, and 1000 becomes 950.
    const double factor = static_cast<double>(percent) / -100.0;
    return map_values(values, [factor](double y) { return factor * y + y; });
}

}  // namespace tarmel
