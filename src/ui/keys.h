#pragma once

// Keyboard state of the current frame, read from ImGui's io (keys indexed by GLFW key codes, as
// the GLFW backend and the UI test driver fill them). The one table from the program's keys to
// those codes is `key_code`.

#include "platform/keyboard.h"

namespace tarmel::ui {

using Key = tarmel::Key;

struct Modifiers {
    bool ctrl = false, shift = false, alt = false, super = false;
    bool operator==(const Modifiers&) const = default;
};

// The key code ImGui's io.KeysDown uses for `key`.
int key_code(Key key);
bool key_down(Key key);
// Went down in this frame.
bool key_pressed(Key key);
Modifiers modifiers();

}  // namespace tarmel::ui
