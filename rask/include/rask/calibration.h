#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "rask/blocking.h"
#include "rask/error.h"

namespace rask {

// The instrument's wavelength calibration: a fourth-degree polynomial over binned pixel positions.
struct CalibrationInputs {
    std::uint16_t first_pixel = 0;  // PARA:PIXRAN, first
    std::uint16_t last_pixel = 0;   // PARA:PIXRAN, second
    std::uint32_t pixel_count = 0;  // PARA:PIXEL
    std::uint32_t binning = 1;      // PARA:PIXBIN
    // Coefficients of x^0 ... x^4 (PARA:FIT0 ... PARA:FIT4).
    std::array<double, 5> coefficients{};
};

// The wavelength of every sample of a frame, in the frame's order. The order of the floating-point
// operations is fixed so that the values are reproducible to the bit.
std::vector<double> compute_wavelengths(const CalibrationInputs& in);

// The most samples one frame can carry: a data block's length is a 16-bit byte count.
inline constexpr std::uint32_t kMaxPixelsPerFrame = 0xFFFF / 2;

// Frames of `pixels` samples can be taken and shown: at least one sample, and no more than one
// frame can carry. Fails with the reason otherwise.
Result<void> check_pixel_count(std::uint32_t pixels);

// The wavelength of every pixel of the open instrument, from its cached calibration parameters.
Result<std::vector<double>> wavelengths(Spectrometer& dev);

}  // namespace rask
