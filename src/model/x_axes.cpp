#include "model/x_axes.h"

#include <algorithm>

#include "platform/fatal.h"

namespace tarmel {

namespace {

constexpr double kWavenumberScale = 10000.0;    // μm to cm⁻¹
constexpr double kNanometreScale = 1000.0;      // μm to nm
constexpr double kNmToWavenumber = 10000000.0;  // nm to cm⁻¹

constexpr Range kClass100Wavelengths{1.98, 5.3};
constexpr Range kOtherClassWavelengths{7.5, 12.5};

// Position of the first value, in pixel order, that is not below b; 0 when none is.
std::size_t first_not_below(std::span<const double> values, double b) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (b <= values[i]) {
            return i;
        }
    }
    return 0;
}

// The cm⁻¹ values fall with the pixel index, so they are searched from the last pixel; the
// position found counts from that end.
std::size_t wavenumber_pixel_index(std::span<const double> values, double b) {
    const std::size_t n = values.size();
    for (std::size_t j = 0; j < n; ++j) {
        if (b <= values[n - 1 - j]) {
            return n - 1 - j;
        }
    }
    return 0;
}

// The bound of `axis` at pixel `index`. A wavelength array shorter than the Pixel axis cannot
// answer for the pixels past its end: its last value stands in for them. An empty axis keeps
// the bound it had.
void set_from_pixel(XAxis& axis, std::size_t index, double Range::*bound) {
    if (axis.values.empty()) {
        return;
    }
    axis.range.*bound = axis.values[std::min(index, axis.values.size() - 1)];
}

// `v` within [lo, hi]; untouched when the interval is empty or has a NaN end, as the range
// fields leave it.
double clamp_into(double v, Range limits) {
    if (!(limits.min <= limits.max)) {
        return v;
    }
    return std::clamp(v, limits.min, limits.max);
}

}  // namespace

Range sensor_wavelength_range(bool sensor_class_100) {
    return sensor_class_100 ? kClass100Wavelengths : kOtherClassWavelengths;
}

Spectrum evenly_spaced(double lo, double hi, std::size_t n) {
    Spectrum out(n);
    if (n == 0) {
        return out;
    }
    const double step = n > 1 ? (hi - lo) / static_cast<double>(n - 1) : 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = lo + step * static_cast<double>(i);
    }
    out.front() = lo;
    out.back() = hi;
    return out;
}

XAxes build_x_axes(Spectrum wavelengths, bool sensor_class_100) {
    const auto [lo, hi] = sensor_wavelength_range(sensor_class_100);

    XAxes axes;
    Spectrum pixels(kPixelCount);
    for (std::size_t i = 0; i < kPixelCount; ++i) {
        pixels[i] = static_cast<double>(i);
    }
    Spectrum wavenumbers = reciprocal_scaled(wavelengths, kWavenumberScale);
    Spectrum nanometres = scale_by(wavelengths, kNanometreScale);

    const Range um{lo, hi};
    const Range px{0.0, static_cast<double>(kPixelCount - 1)};
    const Range cm{kWavenumberScale / hi, kWavenumberScale / lo};
    const Range nm{lo * kNanometreScale, hi * kNanometreScale};

    axes[XAxisUnit::Micrometre] = {"μm", std::move(wavelengths), um, um, 3, 0.01};
    axes[XAxisUnit::Pixel] = {"Pixel", std::move(pixels), px, px, 0, 10.0};
    axes[XAxisUnit::Wavenumber] = {"cm⁻¹", std::move(wavenumbers), cm, cm, 0, 10.0};
    axes[XAxisUnit::Nanometre] = {"nm", std::move(nanometres), nm, nm, 0, 10.0};
    axes.unit = XAxisUnit::Micrometre;
    return axes;
}

std::pair<double, double> wavelength_span(const XAxes& axes) {
    const Spectrum& um = axes[XAxisUnit::Micrometre].values;
    if (um.empty()) {
        fatal("wavelength axis is empty");
    }
    return {um.front(), um.back()};
}

std::pair<double, double> x_value_span(const XAxes& axes, XAxisUnit unit) {
    const XAxis& axis = axes[unit];
    if (axis.values.empty()) {
        fatal("x axis without values");
    }
    const double first = axis.values.front();
    const double last = axis.values.back();
    if (unit == XAxisUnit::Wavenumber) {
        return {last, first};
    }
    return {first, last};
}

std::pair<double, double> x_value_span(const XAxes& axes) {
    return x_value_span(axes, axes.unit);
}

Range x_min_limits(const XAxes& axes, XAxisUnit unit, double max, bool coupled) {
    const auto [low, high] = x_value_span(axes, unit);
    const double step = axes[unit].step;
    return {low, (coupled ? max : high) - step};
}

Range x_max_limits(const XAxes& axes, XAxisUnit unit, double min, bool coupled) {
    const auto [low, high] = x_value_span(axes, unit);
    const double step = axes[unit].step;
    return {(coupled ? min : low) + step, high};
}

Range x_reset_range(const XAxes& axes, XAxisUnit unit) {
    Range r = axes[unit].full_range;
    r.min = clamp_into(r.min, x_min_limits(axes, unit, r.max, true));
    r.max = clamp_into(r.max, x_max_limits(axes, unit, r.min, true));
    return r;
}

void sync_x_axis_ranges(XAxes& axes, std::string_view which) {
    const bool min_edited = which == "min";
    // The matching bound in a unit that grows with the pixel index, and in cm⁻¹, which falls.
    double Range::*same = min_edited ? &Range::min : &Range::max;
    double Range::*opposite = min_edited ? &Range::max : &Range::min;

    XAxis& um = axes[XAxisUnit::Micrometre];
    XAxis& px = axes[XAxisUnit::Pixel];
    XAxis& cm = axes[XAxisUnit::Wavenumber];
    XAxis& nm = axes[XAxisUnit::Nanometre];
    const double b = axes.current().range.*same;

    switch (axes.unit) {
        case XAxisUnit::Micrometre:
            px.range.*same = static_cast<double>(first_not_below(um.values, b));
            cm.range.*opposite = kWavenumberScale / b;
            nm.range.*same = b * kNanometreScale;
            return;
        case XAxisUnit::Nanometre:
            um.range.*same = b / kNanometreScale;
            px.range.*same = static_cast<double>(first_not_below(nm.values, b));
            cm.range.*opposite = kNmToWavenumber / b;
            return;
        case XAxisUnit::Wavenumber:
            um.range.*opposite = kWavenumberScale / b;
            px.range.*opposite = static_cast<double>(wavenumber_pixel_index(cm.values, b));
            nm.range.*opposite = kNmToWavenumber / b;
            return;
        case XAxisUnit::Pixel: {
            const std::size_t v = first_not_below(px.values, b);
            set_from_pixel(um, v, same);
            set_from_pixel(cm, v, opposite);
            set_from_pixel(nm, v, same);
            return;
        }
    }
    fatal("Unexpected index");
}

}  // namespace tarmel
