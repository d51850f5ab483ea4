#pragma once

// ImGui 1.86 learns key states from the window's key events and looks at them once per frame,
// so a key pressed and released between two frames (a quick tap, or any key typed while a frame
// is blocked by an instrument exchange) would never be seen as pressed, and a key released and
// pressed again between two frames would look held. KeyTaps remembers every press event, makes
// ImGui count it as a new press in the next frame and, where the key is already up again, holds
// it down in ImGui's input for exactly that frame. The Ctrl state that came with a press holds for
// that frame too, also when Ctrl was let go before the key.

#include <imgui.h>

#include <functional>
#include <vector>

namespace tarmel::ui {

class KeyTaps {
  public:
    // From the window's key callback: a press event of `key` (GLFW key code) with Ctrl held or not.
    void on_press(int key, bool ctrl);

    // Before ImGui::NewFrame, after the window's events were read. `physically_down` tells whether
    // a key is down on the keyboard right now (GLFW key code; also asked for the two Ctrl keys).
    void before_frame(ImGuiIO& io, const std::function<bool(int key)>& physically_down);

  private:
    struct Press {
        int key;
        bool ctrl;
    };
    std::vector<Press> presses_;
    std::vector<int> held_;
    bool ctrl_held_ = false;
};

}  // namespace tarmel::ui
