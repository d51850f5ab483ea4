// Arbitrary instrument output during the measurements: a single spectrum ("meas:dark"), one
// fetched trigger frame and an externally triggered capture, over an in-memory port. Each returns
// its data or an error, never reads past what it was given, and data it returns has the size the
// instrument's parameters call for.
//
// Input: operation, piece size, exposure (ms, 16 bits), averages, pixel count (16 bits), which of
// those three the cache holds (the others are queried from the byte stream), the capture's frame
// limit; then the instrument's output.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "fuzz_support.h"
#include "memory_port.h"
#include "rask/blocking.h"
#include "rask/measurements.h"

namespace {

using fuzz::check;

constexpr std::size_t kPrefix = 9;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kPrefix) {
        return 0;
    }
    const int operation = data[0] % 3;
    // A silent instrument makes the capture wait for its time limit; an unplugged one ends it.
    const auto end =
        (data[0] & 0x80) != 0 ? fuzz::MemoryPort::End::Unplugged : fuzz::MemoryPort::End::Silence;
    const std::size_t piece = 1 + data[1] % 64;
    const auto exposure_ms = static_cast<std::uint16_t>(data[2] | (data[3] << 8));
    const std::uint32_t averages = data[4];
    const auto pixels = static_cast<std::uint16_t>(data[5] | (data[6] << 8));
    const std::uint8_t cached = data[7];
    const std::uint64_t frame_limit = 1 + data[8] % 8;

    auto port =
        std::make_unique<fuzz::MemoryPort>(std::span(data + kPrefix, size - kPrefix), piece, end);
    rask::Spectrometer dev(std::move(port), false);
    dev.set_debug_streams(fuzz::null_stream(), fuzz::null_stream());
    if (cached & 1) {
        dev.cache().tint = rask::Duration::from_millis(exposure_ms);
    }
    if (cached & 2) {
        dev.cache().aver = averages;
    }
    if (cached & 4) {
        dev.cache().pixel = pixels;
    }

    switch (operation) {
        case 0: {
            auto spectrum = rask::meas_dark(dev);
            // The length header is 16 bits: at most 65535 bytes of samples.
            check(!spectrum || spectrum->size() <= 65535 / 2);
            break;
        }
        case 1: {
            auto frame = rask::fetch_frame(dev, pixels);
            check(!frame || frame->first.size() == pixels);
            break;
        }
        default: {
            std::optional<rask::Duration> time_limit;
            if (end == fuzz::MemoryPort::End::Silence) {
                time_limit = rask::Duration::from_millis(2);
            }
            auto capture = rask::capture_trigged(dev, time_limit, frame_limit);
            if (capture) {
                check(capture->frames.size() <= frame_limit);
                for (const auto& frame : capture->frames) {
                    check(frame.samples.size() == capture->frames.front().samples.size());
                    check(!(cached & 4) || frame.samples.size() == pixels);
                }
            }
            break;
        }
    }
    return 0;
}
