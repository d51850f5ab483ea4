// A view that reaches ImGui's io and feeds it input.
#include "ui/widgets.h"

namespace tarmel {

void probe_view(char typed) {
    ImGuiIO& io = ImGui::GetIO();
    io.AddInputCharacter(static_cast<unsigned char>(typed));
}

}  // namespace tarmel
