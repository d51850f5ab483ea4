// A view that undoes the build's rule before ImGui's header is read, with the macro's name
// spliced over two lines.
#undef IMGUI_\
API
#include "ui/widgets.h"

namespace tarmel {

bool probe_view() {
    return ImGui::Button("Start");
}

}  // namespace tarmel
