#include "rask/calibration.h"

#include <cstddef>

#include <fmt/format.h>

#include "rask/parameters.h"

namespace rask {

std::vector<double> compute_wavelengths(const CalibrationInputs& in) {
    const std::size_t n = in.pixel_count;
    std::vector<double> lambda(n);
    const double p0 = static_cast<double>(in.first_pixel);
    const double p1 = static_cast<double>(in.last_pixel);
    const double step = n >= 2 ? (p1 - p0) / static_cast<double>(n - 1) : 0.0;
    const double b = static_cast<double>(in.binning);
    // In floating point, so that a binning factor of 0 gives -0.5 instead of wrapping around.
    const double centre = (b - 1.0) * 0.5;
    const auto& c = in.coefficients;
    for (std::size_t i = 0; i < n; ++i) {
        // volatile keeps the compiler from fusing a multiply and an add, which would change bits.
        volatile double x = static_cast<double>(i) * step;
        x = x + p0;
        x = x * b;
        x = x + centre;
        const double xi = x;
        volatile double a = xi * c[4];
        a = a + c[3];
        a = a * xi;
        a = a + c[2];
        a = a * xi;
        a = a + c[1];
        a = a * xi;
        lambda[i] = a + c[0];
    }
    return lambda;
}

Result<void> check_pixel_count(std::uint32_t pixels) {
    if (pixels == 0) {
        return fail("The device reports no pixels (PARA:PIXEL 0).");
    }
    // A frame arrives as one data block whose length is a 16-bit byte count, so no instrument
    // can deliver more samples than that; a larger count is a faulty reply, not an allocation.
    if (pixels > kMaxPixelsPerFrame) {
        return fail(
            fmt::format("The device reports {} pixels, more than one frame can hold.", pixels));
    }
    return {};
}

Result<std::vector<double>> wavelengths(Spectrometer& dev) {
    CalibrationInputs in;
    auto pixran = dev.p().pixran().get_cached();
    if (!pixran) {
        return std::unexpected(std::move(pixran.error()));
    }
    auto pixel = dev.p().pixel().get_cached();
    if (!pixel) {
        return std::unexpected(std::move(pixel.error()));
    }
    auto pixbin = dev.p().pixbin().get_cached();
    if (!pixbin) {
        return std::unexpected(std::move(pixbin.error()));
    }
    // No pixels give no wavelengths; more than a frame can hold is a faulty reply.
    if (*pixel > kMaxPixelsPerFrame) {
        return std::unexpected(check_pixel_count(*pixel).error());
    }
    in.first_pixel = pixran->first;
    in.last_pixel = pixran->second;
    in.pixel_count = *pixel;
    in.binning = *pixbin;
    // Highest coefficient first, as the instrument's documentation lists them.
    auto fits = {dev.p().fit4(), dev.p().fit3(), dev.p().fit2(), dev.p().fit1(), dev.p().fit0()};
    int power = 4;
    for (auto fit : fits) {
        auto c = fit.get_cached();
        if (!c) {
            return std::unexpected(std::move(c.error()));
        }
        in.coefficients[static_cast<std::size_t>(power--)] = *c;
    }
    return compute_wavelengths(in);
}

}  // namespace rask
