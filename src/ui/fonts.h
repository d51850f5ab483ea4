#pragma once

// The fonts every view draws with, built once into an ImGui font atlas.
//
// Inter is the proportional face ("inter_font", first in the family); Symbola and Droid Sans
// Fallback fill in the pictographs and the fullwidth question mark. ImGui's 16-bit ImWchar cannot
// address characters above U+FFFF, so those (📌 🕑 🗁 …) are given private-use code points
// whose glyphs we rasterise into the atlas ourselves; `map_glyphs` rewrites a label to those code
// points. Every widget of this layer applies it, so views keep writing the exact texts they show.

#include <imgui.h>

#include <expected>
#include <string>
#include <string_view>

namespace tarmel::ui {

enum class FontStyle { Regular, Bold, Italic, Mono };

// ImGui rasterises each size separately (scaling blurs), so every text size the views use is
// loaded: these and `kDefaultTextSize`. A `Font` is drawn with the nearest loaded size.
inline constexpr float kDefaultTextSize = 14.0f;
inline constexpr float kFontSizes[] = {10, 11, 13, 14, 15, 16, 18, 20, 24, 30};
inline constexpr float kBoldSizes[] = {14, 15};
inline constexpr const char* kProportionalFontName = "inter_font";

// Clears `atlas`, adds all faces and sizes, builds it and draws our own glyphs into it.
// The default font (ImGui's FontDefault) becomes Inter at the default size.
std::expected<void, std::string> build_fonts(ImFontAtlas& atlas);
// The same into the current ImGui context's atlas, for callers that draw only through this layer.
std::expected<void, std::string> build_fonts();

// Frees the atlas's pixels (tens of megabytes) once a renderer has taken them as its texture,
// i.e. once the atlas has a texture id; before that it does nothing. ImGui reads the pixels only
// to build the texture, and nothing adds fonts after `build_fonts`, so they are never needed again.
void release_atlas_pixels(ImFontAtlas& atlas);

// A font as views name one: its text size and style. Only this layer turns it into a font of
// the atlas, so a view holds no ImFont that it could change behind ImGui's back.
struct Font {
    float size = 0.0f;  // <= 0: kDefaultTextSize
    FontStyle style = FontStyle::Regular;
};

// Rewrites characters above U+FFFF that the font layer knows into their private-use stand-ins;
// other text passes unchanged.
std::string map_glyphs(std::string_view text);

// Private-use code points of the toolkit's icon font that the About page links show.
inline constexpr char32_t kIconNetwork = 0xE608;
inline constexpr char32_t kIconVideo = 0xE636;

// UTF-8 of one code point (for building labels from code points).
std::string utf8(char32_t code_point);

}  // namespace tarmel::ui
