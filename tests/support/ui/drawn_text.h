#pragma once

// Reads back the text a frame drew: the glyphs are found among the draw lists' vertices by their
// place in the font atlas, so that text turned on its side reads as well as upright text.

#include <imgui.h>

#include <string>

namespace tarmel::testing {

class UiDriver;

// The characters of the glyphs that lie wholly within the rectangle (min, max) in the driver's
// last frame, in drawing order, as UTF-8. Blanks draw nothing and so are not part of it.
std::string drawn_text(const UiDriver& driver, ImVec2 min, ImVec2 max);

}  // namespace tarmel::testing
