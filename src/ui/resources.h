#pragma once

// Files embedded into the binary at build time (cmake/EmbedResources.cmake): the images under
// "images/…" and the fonts under "fonts/…".

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tarmel::ui {

std::optional<std::span<const std::uint8_t>> resource(std::string_view name);

}  // namespace tarmel::ui
