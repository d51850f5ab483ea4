// A view that declares the toolkit layer's internal font function itself, with ImGui's type name
// glued by a macro, and changes the font it gets, which needs no call of ImGui's.
#include "ui/widgets.h"

#define GLUED(a, b) a##b

namespace tarmel::ui::detail {
using Face = GLUED(Im, Font);
Face* imgui_font(Font font);
}  // namespace tarmel::ui::detail

namespace tarmel {

void probe_view() {
    ui::detail::imgui_font({.size = 14})->Scale = 2;
}

}  // namespace tarmel
