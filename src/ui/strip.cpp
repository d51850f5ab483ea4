/*
 * Cuts the remaining space of a window into cells along one axis and runs a callback inside each
 * cell. The Strip constructor claims the area and fixes the cell lengths; cell() and empty() then
 * advance one shared counter, so calls must follow the order of the sizes. While a callback runs,
 * a Region makes the cell's rectangle pass for the content area, through a child window or by
 * borrowing the current window's rectangles. The strip's destructor finally claims the whole area
 * as one item.
 */
#include "ui/strip.h"

#include "ui/detail.h"

#include <algorithm>
#include <cmath>

namespace tarmel::ui {

Strip::Strip(std::string_view id, StripDirection direction, std::initializer_list<float> sizes,
             float spacing, bool clip)
    : id_(id), direction_(direction), clip_(clip) {
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    size_ = ImVec2(std::max(avail.x, 0.0f), std::max(avail.y, 0.0f));
    origin_ = detail::place(size_);
    const ImGuiStyle& style = ImGui::GetStyle();
    const bool horizontal = direction == StripDirection::LeftToRight;
    // A negative spacing selects the style's item spacing along the strip's axis; 0 is a real
    // value and makes the cells touch.
    spacing_ = spacing >= 0 ? spacing : (horizontal ? style.ItemSpacing.x : style.ItemSpacing.y);
    const float length = horizontal ? size_.x : size_.y;
    const float gaps = sizes.size() > 1 ? spacing_ * static_cast<float>(sizes.size() - 1) : 0.0f;
    const float usable = std::max(length - gaps, 0.0f);
    for (float f : sizes) {
        // std::clamp would pass NaN through, so non-finite sizes are turned into empty cells
        // first.
        const float fraction = std::isfinite(f) ? std::clamp(f, 0.0f, 1.0f) : 0.0f;
        // Whole pixels, rounded down: 1000 wide with spacing 8 and sizes 0.002, 0.98, 0.01 leaves
        // 984 usable and gives 1, 964 and 9.
        lengths_.push_back(std::floor(usable * fraction));
    }
}

ImVec2 Strip::cell_min(std::size_t index) const {
    float offset = 0;
    for (std::size_t i = 0; i < index && i < lengths_.size(); ++i) {
        offset += lengths_[i] + spacing_;
    }
    return direction_ == StripDirection::LeftToRight ? ImVec2(origin_.x + offset, origin_.y)
                                                     : ImVec2(origin_.x, origin_.y + offset);
}

ImVec2 Strip::cell_max(std::size_t index) const {
    const ImVec2 min = cell_min(index);
    const float len = index < lengths_.size() ? lengths_[index] : 0.0f;
    return direction_ == StripDirection::LeftToRight ? ImVec2(min.x + len, origin_.y + size_.y)
                                                     : ImVec2(origin_.x + size_.x, min.y + len);
}

void Strip::empty() {
    ++next_;
}

void Strip::cell(const std::function<void()>& content) {
    const std::size_t index = next_++;
    if (index >= lengths_.size()) {
        return;  // more cells than sizes: nothing to place them in
    }
    const ImVec2 min = cell_min(index), max = cell_max(index);
    const ImVec2 size(max.x - min.x, max.y - min.y);
    // The counter has already moved on, so skipping a cell thinner than a pixel does not shift the
    // later ones.
    if (size.x < 1 || size.y < 1) {
        return;
    }
    ImGui::PushID(id_.c_str());
    {
        // The inner block destroys the region, which pops its own ID, before the strip's ID is
        // popped.
        Region region(std::to_string(index), min, max, clip_);
        if (content) {
            content();
        }
    }
    ImGui::PopID();
}

Region::Region(std::string_view id, ImVec2 min, ImVec2 max, bool clip) : child_(clip) {
    ImGuiWindow* w = ImGui::GetCurrentWindow();
    saved_cursor_ = w->DC.CursorPos;
    const ImVec2 size(std::max(max.x - min.x, 1.0f), std::max(max.y - min.y, 1.0f));
    ImGui::SetCursorScreenPos(min);
    ImGui::PushID(id.data(), id.data() + id.size());
    if (child_) {
        ImGui::BeginChild("region", size, false,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    } else {
        // Borrow the window: its content region becomes the rectangle until we give it back.
        saved_content_min_ = w->ContentRegionRect.Min;
        saved_content_max_ = w->ContentRegionRect.Max;
        saved_work_min_ = w->WorkRect.Min;
        saved_work_max_ = w->WorkRect.Max;
        w->ContentRegionRect = ImRect(min, ImVec2(min.x + size.x, min.y + size.y));
        w->WorkRect = w->ContentRegionRect;
        // The group makes new lines start at the region's left edge instead of the window's.
        ImGui::BeginGroup();
    }
    detail::push_layout_scope();
}

// Undoes the constructor's steps in reverse, since layout scopes, groups, children and IDs are all
// stacks.
Region::~Region() {
    detail::pop_layout_scope();
    if (child_) {
        ImGui::EndChild();
    } else {
        ImGui::EndGroup();
        ImGuiWindow* w = ImGui::GetCurrentWindow();
        w->ContentRegionRect = ImRect(saved_content_min_, saved_content_max_);
        w->WorkRect = ImRect(saved_work_min_, saved_work_max_);
    }
    ImGui::PopID();
    // The region sits outside the flow of the surrounding items.
    ImGui::GetCurrentWindow()->DC.CursorPos = saved_cursor_;
}

Strip::~Strip() {
    // The strip takes its whole area in the parent, whatever its cells did with the cursor.
    ImGui::SetCursorScreenPos(origin_);
    // Submitting an item of the full size moves the parent's cursor past the strip and counts it
    // in the parent's content size.
    ImGui::Dummy(size_);
}

}  // namespace tarmel::ui
