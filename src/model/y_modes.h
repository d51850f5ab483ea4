#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/range.h"

namespace tarmel {

enum class YMode : std::uint8_t { Raw = 0, Transmission = 1, Absorbance = 2 };

inline constexpr std::size_t kYModeCount = 3;

// "Raw", "Transmission", "Absorbance": the selector texts and the files' trace-mode entry.
std::string_view y_mode_text(YMode mode);
// The mode a file's trace-mode text names; none for any other text.
std::optional<YMode> y_mode_from_text(std::string_view text);

struct YAxisSettings {
    std::string label;
    Range range;
    // Outer limits of the range fields; also what replaces an infinite autoscale result.
    Range bounds;
    double step = 0.0;
    unsigned decimals = 0;
};

struct YModes {
    std::array<YAxisSettings, kYModeCount> settings;
    YMode mode = YMode::Raw;

    YAxisSettings& operator[](YMode m) { return settings[static_cast<std::size_t>(m)]; }
    const YAxisSettings& operator[](YMode m) const { return settings[static_cast<std::size_t>(m)]; }
    YAxisSettings& current() { return (*this)[mode]; }
    const YAxisSettings& current() const { return (*this)[mode]; }
};

YModes default_y_modes();

// The range that "Reset" restores for a mode.
Range default_y_range(YMode mode);

}  // namespace tarmel
