// A view that calls ImGui by its full name.
#include "ui/widgets.h"

namespace tarmel {

bool probe_view() {
    return ImGui::Button("Start");
}

}  // namespace tarmel
