#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "rask/blocking.h"
#include "rask/duration.h"
#include "rask/error.h"

namespace rask {

// One frame of an externally triggered capture and the moment its trigger notice was read.
struct TriggeredFrame {
    std::chrono::steady_clock::time_point arrival;
    std::vector<std::uint16_t> samples;
};

struct TriggeredCapture {
    std::vector<TriggeredFrame> frames;
    // Triggers that arrived while an earlier frame was being fetched; their frames are lost.
    std::uint64_t missed = 0;
};

// The instrument's time for one spectrum: (PARA:TINT + 2.5 ms) x PARA:AVER.
Result<Duration> measurement_time(Spectrometer& dev);

// Shortest and longest exposure of the instrument's sensor class.
Result<std::pair<Duration, Duration>> exposure_range(Spectrometer& dev);

// One spectrum ("meas:dark"): waits for the instrument's bell, then reads its data block.
Result<std::vector<std::uint16_t>> meas_dark(Spectrometer& dev);

// A burst of `count` spectra timed by the instrument ("meas:cont:dark"), frame after frame.
Result<std::vector<std::uint16_t>> meas_cont_dark(Spectrometer& dev, Duration interval,
                                                  std::uint32_t count);

// Fetches the frame of one trigger ("fetch:light"): the frame and the number of trigger notices
// that came before its length header.
Result<std::pair<std::vector<std::uint16_t>, std::size_t>> fetch_frame(Spectrometer& dev,
                                                                       std::uint32_t pixels);

// Collects externally triggered frames until the time limit or the frame count is reached; at
// least one of them must be given. The trigger is switched off again on every way out.
Result<TriggeredCapture> capture_trigged(Spectrometer& dev, std::optional<Duration> time_limit,
                                         std::optional<std::uint64_t> count_limit);

}  // namespace rask
