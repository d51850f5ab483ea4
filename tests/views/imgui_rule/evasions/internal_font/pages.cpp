// A view that takes ImGui's font from the toolkit layer's internal header and changes it, which
// needs no call of ImGui's.
#include "ui/detail.h"

namespace tarmel {

void probe_view() {
    auto* f = ui::detail::imgui_font({.size = 14});
    f->Scale = 2;
}

}  // namespace tarmel
