#pragma once

// What every widget of this layer drew in a frame: tests find items by label, click them at their
// rectangle and read their state and hover text without looking at pixels.

#include <imgui.h>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarmel::ui {

struct PlotRecord;

struct ItemRecord {
    std::string kind;   // "button", "selectable", "checkbox", "radio", "slider", "drag",
                        // "text_field", "combo", "combo_entry", "collapsing", "label", "link",
                        // "spinner", "progress", "image", "plot"
    std::string label;  // the text the view passed, before glyph mapping
    ImGuiID id = 0;
    ImVec2 min, max;  // screen rectangle
    bool enabled = true;
    std::optional<bool> checked;  // checkboxes, radios, selectables, open sections
    std::string value;         // shown value: slider and field text, drop-down face, progress text
    std::string hover_text;    // what hovering shows in the item's current state ("" = nothing)
    bool hovered = false;      // pointer over the item this frame (also while disabled)
    bool hover_shown = false;  // its hover text was shown this frame
    std::shared_ptr<const PlotRecord> plot;  // "plot": the items its build function added

    ImVec2 center() const { return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f}; }
};

// Recording is off by default; the UI test driver and the gallery switch it on.
void set_item_log_enabled(bool enabled);
bool item_log_enabled();

// Items of the last completed frame (between the previous two `begin_frame` calls).
std::span<const ItemRecord> last_frame_items();
// Items recorded so far in the frame in progress (after ImGui::Render: the whole frame).
std::span<const ItemRecord> current_frame_items();

}  // namespace tarmel::ui
