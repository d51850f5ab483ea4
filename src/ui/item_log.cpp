// The per-context state of the layer, and the item log that records into it.

#include "ui/item_log.h"
#include "ui/detail.h"
#include "ui/images.h"
#include "ui/widgets.h"

#include <imgui_internal.h>

namespace tarmel::ui {

namespace detail {

State::State() = default;
State::~State() = default;

namespace {
std::map<ImGuiContext*, std::unique_ptr<State>>& states() {
    static std::map<ImGuiContext*, std::unique_ptr<State>> s;
    return s;
}
}  // namespace

State& state() {
    auto& all = states();
    ImGuiContext* ctx = ImGui::GetCurrentContext();
    auto it = all.find(ctx);
    if (it == all.end()) {
        it = all.emplace(ctx, std::make_unique<State>()).first;
        it->second->visuals = visuals_for(Theme::Dark);
    }
    return *it->second;
}

void release(ImGuiContext* context) {
    release_images(context);
    states().erase(context);
}

bool current_enabled() {
    return (GImGui->CurrentItemFlags & ImGuiItemFlags_Disabled) == 0;
}

bool rect_hovered(ImVec2 min, ImVec2 max) {
    return ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
           ImGui::IsMouseHoveringRect(min, max);
}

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

void begin_frame() {
    detail::State& s = state();
    s.last_items = std::move(s.items);
    s.items.clear();
    s.layouts.clear();
    s.saved_layouts.clear();
    s.last = {};
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    s.remaining = ImRect(vp->WorkPos, detail::add(vp->WorkPos, vp->WorkSize));
    s.central_panel = 0;
    s.cursor = static_cast<int>(Cursor::Default);
}

void release_context(ImGuiContext* context) {
    detail::release(context);
}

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
