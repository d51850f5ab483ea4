/*
 * Converts colours between 8-bit sRGB and linear light, where scaling brightness is meaningful.
 * `linear_multiply` and `brightened` decode each channel, scale it and encode it again; alpha is
 * linear already and skips the curve.
 */
#include "ui/color.h"

#include <algorithm>
#include <cmath>

namespace tarmel::ui {

float srgb_to_linear(std::uint8_t channel) {
    const float c = channel / 255.0f;
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

std::uint8_t linear_to_srgb(float linear) {
    if (!(linear > 0.0f)) {
        return 0;  // also NaN
    }
    if (linear >= 1.0f) {
        return 255;
    }
    const float c =
        linear <= 0.0031308f ? linear * 12.92f : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
    return static_cast<std::uint8_t>(std::clamp(std::lround(c * 255.0f), 0L, 255L));
}

Color Color::from_vec4(const ImVec4& v) {
    auto ch = [](float f) {
        // Rounds first, then clamps: 1.5 gives 383 and ends as 255.
        return static_cast<std::uint8_t>(std::clamp(std::lround(f * 255.0f), 0L, 255L));
    };
    return {ch(v.x), ch(v.y), ch(v.z), ch(v.w)};
}

Color Color::linear_multiply(float factor) const {
    const float alpha = a / 255.0f;
    const float f = std::max(factor, 0.0f);
    // Premultiplied linear components, as the GPU blends them.
    float lr = srgb_to_linear(r) * alpha * f;
    float lg = srgb_to_linear(g) * alpha * f;
    float lb = srgb_to_linear(b) * alpha * f;
    const float la = std::min(alpha * f, 1.0f);
    // Leaves before the divisions below, which need an alpha above zero.
    if (la <= 0.0f) {
        return {0, 0, 0, 0};
    }
    // Back to straight alpha for ImGui's vertex colours.
    lr /= la;
    lg /= la;
    lb /= la;
    // Up to the cap on `la` the division cancels the factor, so only alpha falls: opaque white
    // times 0.5 stays white with alpha 128.
    return {linear_to_srgb(lr), linear_to_srgb(lg), linear_to_srgb(lb),
            static_cast<std::uint8_t>(std::lround(la * 255.0f))};
}

Color Color::brightened() const {
    // Channel 188 is about 0.503 in linear light, so doubling passes 1 and gives 255. The result
    // is opaque whatever the alpha was.
    return {linear_to_srgb(srgb_to_linear(r) * 2.0f), linear_to_srgb(srgb_to_linear(g) * 2.0f),
            linear_to_srgb(srgb_to_linear(b) * 2.0f), 255};
}

}  // namespace tarmel::ui
