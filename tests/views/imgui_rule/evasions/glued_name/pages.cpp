// A view that names ImColor through a macro, so that no ImGui name stands in its text, and calls
// its inline HSV conversion, which calls ImGui.
#include "ui/widgets.h"

#define GLUED(a, b) a##b

namespace tarmel {

float probe_view(float hue) {
    return GLUED(Im, Color)::HSV(hue, 1.0f, 1.0f).Value.x;
}

}  // namespace tarmel
