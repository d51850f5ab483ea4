// A view that takes a font from ui and changes it: with an ImFont in hand it would need no call
// of ImGui's to do so.
#include "ui/fonts.h"

namespace tarmel {

void probe_view() {
    auto* f = ui::font(14);
    f->Scale = 2;
}

}  // namespace tarmel
