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

// The four axes over these wavelengths (μm). The μm full range comes from the sensor class, not
// from the wavelengths. The unit and every shown range start afresh.
XAxes build_x_axes(Spectrum wavelengths, bool sensor_class_100);

// First and last μm value.
std::pair<double, double> wavelength_span(const XAxes& axes);

// After the user moved one bound of the current unit ("min", anything else counts as "max"),
// moves the matching bound of the three other units to the same place in the spectrum.
void sync_x_axis_ranges(XAxes& axes, std::string_view which);

}  // namespace tarmel
