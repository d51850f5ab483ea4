// What every widget of this layer asks ImGui of the item it draws: whether it is enabled and
// whether the pointer is over it.

#include "ui/detail.h"

#include <imgui_internal.h>

namespace tarmel::ui::detail {

bool current_enabled() {
    return (GImGui->CurrentItemFlags & ImGuiItemFlags_Disabled) == 0;
}

bool rect_hovered(ImVec2 min, ImVec2 max) {
    return ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
           ImGui::IsMouseHoveringRect(min, max);
}

}  // namespace tarmel::ui::detail
