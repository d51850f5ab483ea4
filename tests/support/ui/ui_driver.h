#pragma once

// Runs UI code in a headless ImGui context (fonts built, no window) and drives it through the
// item log: click and right-click items by label, press keys with modifiers, hover items and read
// their hover text, read their enabled and checked state.
//
//   tarmel::testing::UiDriver ui([&] { draw_my_view(app); });
//   ui.click("▶ Single");
//   EXPECT_TRUE(app.single_request);
//   EXPECT_EQ(ui.hover_text("▶ Single"), "Keyboard shortcut: Space");
//
// Every action runs whole frames of the frame function; queries read the last completed frame.
// The n-th item of a label (`nth`) counts in drawing order.

#include "ui/item_log.h"
#include "ui/keys.h"

#include <imgui.h>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarmel::testing {

class UiDriver {
  public:
    using FrameFn = std::function<void()>;

    explicit UiDriver(FrameFn frame = {}, ImVec2 display_size = {1280, 800});
    ~UiDriver();
    UiDriver(const UiDriver&) = delete;
    UiDriver& operator=(const UiDriver&) = delete;

    void set_frame(FrameFn frame) { frame_ = std::move(frame); }
    ImGuiContext* context() const { return context_; }

    // Runs the frame function `n` times.
    void run_frames(int n = 1);

    // Items of the last completed frame.
    std::span<const ui::ItemRecord> items() const;
    const ui::ItemRecord* find(std::string_view label, int nth = 0) const;

    // Each returns false when the item was not drawn in the last frame.
    bool click(std::string_view label, int nth = 0);
    bool right_click(std::string_view label, int nth = 0);
    bool double_click(std::string_view label, int nth = 0);
    // Moves the pointer over the item and returns the hover text it shows ("" for none);
    // nullopt when the item was not drawn.
    std::optional<std::string> hover_text(std::string_view label, int nth = 0);
    std::optional<bool> enabled(std::string_view label, int nth = 0) const;
    std::optional<bool> checked(std::string_view label, int nth = 0) const;

    // One frame with the key down and the modifiers held, then one with it released.
    void press(ui::Key key, ui::Modifiers mods = {});
    // Types `text` (UTF-8) into whatever has keyboard focus, in one frame.
    void type_text(std::string_view text);
    // Opens the text entry of a number field by a double-click on its value field (the right end
    // of a slider, anywhere on a drag value). Type with `type_text`; the edit ends with
    // `press(Key::Enter)`, `press(Key::Tab)` or a click elsewhere.
    bool open_number_entry(std::string_view label, int nth = 0);

    // Low-level pointer control; each runs one frame.
    void move_mouse(ImVec2 pos);
    void mouse_down(ImGuiMouseButton button = ImGuiMouseButton_Left);
    void mouse_up(ImGuiMouseButton button = ImGuiMouseButton_Left);
    void scroll(float wheel, ui::Modifiers mods = {});
    // Presses at `from`, moves to `to` in a few steps and releases.
    void drag(ImVec2 from, ImVec2 to, ImGuiMouseButton button = ImGuiMouseButton_Left);

  private:
    void frame();
    bool aim(std::string_view label, int nth);
    bool click_at(std::string_view label, int nth, ImGuiMouseButton button, int clicks);

    ImGuiContext* context_ = nullptr;
    FrameFn frame_;
    ImVec2 mouse_{-1000, -1000};
    bool down_[5] = {};
    float wheel_ = 0;
    ui::Modifiers mods_;
    int key_down_ = -1;
    std::string typed_;
};

}  // namespace tarmel::testing
