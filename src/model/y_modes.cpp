/*
 * Supplies the names, reset ranges and starting settings of the Y modes. Parsing a name reuses the
 * function that writes it, so the two directions cannot drift apart.
 */
#include "model/y_modes.h"

#include "platform/fatal.h"

namespace tarmel {

namespace {

// The reset targets live apart from the settings, which the range fields edit in place.
constexpr std::array<Range, kYModeCount> kDefaultYRanges = {Range{0.0, 65536.0}, Range{0.0, 1.1},
                                                            Range{-0.1, 3.0}};

}  // namespace

std::string_view y_mode_text(YMode mode) {
    switch (mode) {
        case YMode::Raw:
            return "Raw";
        case YMode::Transmission:
            return "Transmission";
        case YMode::Absorbance:
            return "Absorbance";
    }
    fatal("Unexpected index");
}

std::optional<YMode> y_mode_from_text(std::string_view text) {
    for (YMode mode : {YMode::Raw, YMode::Transmission, YMode::Absorbance}) {
        // The match is exact, including case: "raw" yields no mode.
        if (y_mode_text(mode) == text) {
            return mode;
        }
    }
    return std::nullopt;
}

Range default_y_range(YMode mode) {
    // The mode's numeric value is the index, so the table must keep the enum's order.
    return kDefaultYRanges[static_cast<std::size_t>(mode)];
}

YModes default_y_modes() {
    YModes modes;
    // Each range starts at its reset values inside bounds at least as wide: Absorbance shows -0.1
    // to 3.0 within -4.0 to 4.0.
    modes[YMode::Raw] = {
        "Pixel Counts", default_y_range(YMode::Raw), {-10000.0, 65536.0}, 100.0, 0};
    modes[YMode::Transmission] = {
        "Transmission", default_y_range(YMode::Transmission), {0.0, 10.0}, 0.01, 3};
    modes[YMode::Absorbance] = {
        "Absorbance", default_y_range(YMode::Absorbance), {-4.0, 4.0}, 0.01, 3};
    modes.mode = YMode::Raw;
    return modes;
}

}  // namespace tarmel
