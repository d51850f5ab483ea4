#include "ui/group_frame.h"

#include "ui/detail.h"

namespace tarmel::ui {

namespace {

// Items inside the frame may fill the available width (a grid does); taking the margin off the
// window's content region keeps them clear of the right-hand outline.
void narrow_content(float amount) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    window->ContentRegionRect.Max.x -= amount;
    window->WorkRect.Max.x -= amount;
}

}  // namespace

GroupFrame::GroupFrame(std::string_view id, float margin) : id_(id), margin_(margin) {
    layout_.emplace(Layout::vertical(id));
    ImGui::Indent(margin_);
    narrow_content(margin_);
    space(margin_);
}

GroupFrame::~GroupFrame() {
    space(margin_);
    narrow_content(-margin_);
    ImGui::Unindent(margin_);
    layout_.reset();
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max(ImGui::GetItemRectMax().x + margin_, ImGui::GetItemRectMax().y);
    ImGui::GetWindowDrawList()->AddRect(min, max, ImGui::GetColorU32(ImGuiCol_Border), 4.0f, 0,
                                        1.0f);
    detail::record("frame", id_, min, max, detail::current_enabled());
}

}  // namespace tarmel::ui
