// The item log: each widget records the item it drew, and tests read the records of a frame.

#include "ui/item_log.h"

#include "ui/detail.h"

#include <imgui_internal.h>

namespace tarmel::ui {

namespace detail {

void record(std::string_view kind, std::string_view label, ImVec2 min, ImVec2 max, bool enabled,
            std::optional<bool> checked, std::optional<bool> hovered, std::string_view value) {
    State& s = state();
    ItemRecord r;
    r.kind = kind;
    r.label = label;
    r.id = GImGui->LastItemData.ID;
    r.min = min;
    r.max = max;
    r.enabled = enabled;
    r.checked = checked;
    r.value = value;
    r.hovered = hovered ? *hovered : rect_hovered(min, max);
    s.last = r;
    if (s.log_enabled) {
        s.items.push_back(std::move(r));
    }
}

}  // namespace detail

using detail::state;

void set_item_log_enabled(bool enabled) {
    state().log_enabled = enabled;
}
bool item_log_enabled() {
    return state().log_enabled;
}
std::span<const ItemRecord> last_frame_items() {
    return state().last_items;
}
std::span<const ItemRecord> current_frame_items() {
    return state().items;
}

}  // namespace tarmel::ui
