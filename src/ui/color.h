#pragma once

// Colours as the views name them: 8-bit sRGB with straight alpha.

#include <imgui.h>

#include <cstdint>

namespace tarmel::ui {

struct Color {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;

    constexpr bool operator==(const Color&) const = default;

    ImU32 to_u32() const { return IM_COL32(r, g, b, a); }
    ImVec4 to_vec4() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
    static Color from_vec4(const ImVec4& v);

    // Converts to linear light with premultiplied alpha, scales all four components by `factor`
    // and converts back: a darker, translucent variant (the plots' shaded band spans).
    Color linear_multiply(float factor) const;
    // Each channel to linear light, doubled, back to sRGB and clamped (status dots).
    Color brightened() const;
};

constexpr Color rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return {r, g, b, 255};
}

float srgb_to_linear(std::uint8_t channel);
std::uint8_t linear_to_srgb(float linear);

}  // namespace tarmel::ui
