#include "ui/key_taps.h"

#include <GLFW/glfw3.h>

namespace tarmel::ui {

namespace {

bool valid_key(int key) {
    return key >= 0 && key < IM_ARRAYSIZE(ImGuiIO{}.KeysDown);
}

}  // namespace

void KeyTaps::on_press(int key, bool ctrl) {
    if (valid_key(key)) {
        presses_.push_back({key, ctrl});
    }
}

void KeyTaps::before_frame(ImGuiIO& io, const std::function<bool(int key)>& physically_down) {
    // What was held for the previous frame goes back to the keyboard's state.
    for (int key : held_) {
        if (!physically_down(key)) {
            io.KeysDown[key] = false;
        }
    }
    held_.clear();
    if (ctrl_held_) {
        io.KeyCtrl =
            physically_down(GLFW_KEY_LEFT_CONTROL) || physically_down(GLFW_KEY_RIGHT_CONTROL);
        ctrl_held_ = false;
    }

    for (const Press& press : presses_) {
        // A key let go and pressed again since the last frame looks held throughout to ImGui;
        // a fresh press must start its down time anew.
        io.KeysDownDuration[press.key] = -1.0f;
        if (!io.KeysDown[press.key]) {
            io.KeysDown[press.key] = true;
            held_.push_back(press.key);
        }
        // Ctrl may have been let go before the key itself, within the same frame.
        if (press.ctrl && !io.KeyCtrl) {
            io.KeyCtrl = true;
            ctrl_held_ = true;
        }
    }
    presses_.clear();
}

}  // namespace tarmel::ui
