#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "model/range.h"
#include "model/spectrum.h"

namespace tarmel {

enum class XAxisUnit : std::uint8_t { Micrometre = 0, Pixel = 1, Wavenumber = 2, Nanometre = 3 };

inline constexpr std::size_t kXAxisUnitCount = 4;
// The instrument's pixel count; the Pixel axis has this many values whatever the wavelengths.
inline constexpr std::size_t kPixelCount = 2048;

struct XAxis {
    std::string name;
    // The x value of every pixel, in pixel order.
    Spectrum values;
    // What "Reset" restores.
    Range full_range;
    // The bounds shown.
    Range range;
    unsigned decimals = 0;
    // Drag speed of the range fields and the least gap kept between min and max.
    double step = 0.0;
};

struct XAxes {
    std::array<XAxis, kXAxisUnitCount> axes;
    XAxisUnit unit = XAxisUnit::Micrometre;

    XAxis& operator[](XAxisUnit u) { return axes[static_cast<std::size_t>(u)]; }
    const XAxis& operator[](XAxisUnit u) const { return axes[static_cast<std::size_t>(u)]; }
    XAxis& current() { return (*this)[unit]; }
    const XAxis& current() const { return (*this)[unit]; }
};

// The wavelengths (μm) a sensor class covers: the μm axis's full range, and the span Band
// Monitoring's default bands divide.
Range sensor_wavelength_range(bool sensor_class_100);

// `n` values from `lo` to `hi` in equal steps, both ends exactly included.
Spectrum evenly_spaced(double lo, double hi, std::size_t n);

// The four axes over these wavelengths (μm). The μm full range comes from the sensor class, not
// from the wavelengths. The unit and every shown range start afresh.
XAxes build_x_axes(Spectrum wavelengths, bool sensor_class_100);

// First and last μm value.
std::pair<double, double> wavelength_span(const XAxes& axes);

// Smallest and largest x value of the axis of `unit` (the wavenumbers fall with the pixel index).
// An axis without values stops the program.
std::pair<double, double> x_value_span(const XAxes& axes, XAxisUnit unit);
// The same for the current unit.
std::pair<double, double> x_value_span(const XAxes& axes);

// The interval the x range fields of `unit` keep a bound in. The minimum's runs from the smallest
// x value to the maximum less one step, the maximum's from the minimum plus one step to the largest
// x value; `coupled` false (the Load Data side panel) bounds each by the x values alone. An empty
// interval (a limit NaN or past the other) leaves its bound as it is.
Range x_min_limits(const XAxes& axes, XAxisUnit unit, double max, bool coupled);
Range x_max_limits(const XAxes& axes, XAxisUnit unit, double min, bool coupled);

// What x "Reset" installs for `unit`: the full range as the range fields keep it. An instrument
// whose wavelengths fall short of the full range cannot show all of it; installing the part it
// can show means that the fields change nothing afterwards, so a reset range lasts.
Range x_reset_range(const XAxes& axes, XAxisUnit unit);

// After the user moved one bound of the current unit ("min", anything else counts as "max"),
// moves the matching bound of the three other units to the same place in the spectrum.
void sync_x_axis_ranges(XAxes& axes, std::string_view which);

}  // namespace tarmel
