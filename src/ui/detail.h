#pragma once

// Internal to the toolkit layer: its state of each ImGui context (`context_state.cpp`) and what
// every widget uses to place its item, record it in the item log and ask ImGui about it. Each
// context gets its own state, so tests running several headless contexts never share item logs,
// plot views or textures.

#include "ui/fonts.h"
#include "ui/item_log.h"
#include "ui/theme.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarmel::ui {
// What a plot widget remembers between frames; only the plot knows it (`plot.cpp`).
struct PlotState;
}  // namespace tarmel::ui

namespace tarmel::ui::detail {

// Deletes a plot's state where its type is known (`plot.cpp`).
struct PlotStateDelete {
    void operator()(PlotState* plot) const;
};

enum class LayoutKind {
    Horizontal,
    RightToLeft,
    TopDownCentered,
    BottomUpCentered,
    Grid,
    Vertical
};

// A number being typed into a slider or drag value: its value as parsed so far and the frame
// that last drew its entry.
struct TypedNumber {
    std::array<unsigned char, 8> bytes{};
    int frame = 0;
};

struct LayoutFrame {
    LayoutKind kind = LayoutKind::Horizontal;
    ImGuiID id = 0;
    int count = 0;               // items placed so far
    float pending_space = 0.0f;  // extra space requested before the next item
    ImVec2 start;                // screen position where the layout began
    float edge = 0.0f;           // right edge (right-to-left) or bottom edge (bottom-up)
    float extent = 0.0f;         // tallest item of a row
    float center = 0.0f;         // horizontal centre of centred columns
    // Grid
    int columns = 0;
    int column = 0;
    bool row_open = false;
    float min_column_width = 0.0f;
    float min_row_height = 0.0f;
};

struct State {
    Visuals visuals;
    bool log_enabled = false;
    std::vector<ItemRecord> items, last_items;
    ItemRecord last;  // the last item drawn, whether or not the log records
    std::vector<LayoutFrame> layouts;
    std::vector<std::vector<LayoutFrame>> saved_layouts;  // of windows that enclose the current one
    ImRect remaining;           // window area not yet taken by panels this frame
    ImGuiID central_panel = 0;  // window of the central panel opened this frame, if any
    int cursor = 0;             // requested pointer shape (ui::Cursor)
    std::map<ImGuiID, std::unique_ptr<PlotState, PlotStateDelete>> plots;
    bool plot_line_reduction = true;
    std::map<ImGuiID, ImVec2> measured;  // sizes of nested layouts from the previous frame
    std::map<ImGuiID, TypedNumber> typed_numbers;  // number entries being typed, by widget id
    State();
    ~State();
};

// The current context's state (`context_state.cpp`).
State& state();

// The face of the current context's atlas nearest to `font`: the ImFont that views never hold
// (ImGui's current font where the atlas was not built by `build_fonts`).
ImFont* imgui_font(Font font);

inline ImVec2 add(ImVec2 a, ImVec2 b) {
    return {a.x + b.x, a.y + b.y};
}

// Places an item of `size` in the current layout and returns its top-left screen position
// (`layout.cpp`).
ImVec2 place(ImVec2 size);
// A new window (panel, child area) starts with no layouts of its own.
void push_layout_scope();
void pop_layout_scope();
// Records the item just drawn (ImGui's last item) into the log (`item_log.cpp`).
void record(std::string_view kind, std::string_view label, ImVec2 min, ImVec2 max, bool enabled,
            std::optional<bool> checked = std::nullopt, std::optional<bool> hovered = std::nullopt,
            std::string_view value = {});
// The item being drawn is enabled: no disabled scope around it (`item_state.cpp`).
bool current_enabled();
// Whether the pointer is over [min, max] of the current window and nothing blocks it.
bool rect_hovered(ImVec2 min, ImVec2 max);
// Forgets the state of `context` (its item log, plot views and textures).
void release(ImGuiContext* context);

}  // namespace tarmel::ui::detail
