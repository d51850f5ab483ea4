// The layer's state of each ImGui context: made when a context first draws, started afresh by
// `begin_frame`, forgotten with its context by `release_context`.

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

}  // namespace tarmel::ui
