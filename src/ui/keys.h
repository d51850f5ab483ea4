#pragma once

// Keyboard state of the current frame, read from ImGui's io (keys indexed by GLFW key codes, as
// the GLFW backend and the UI test driver fill them).

namespace tarmel::ui {

enum class Key {
    Space,
    Enter,
    Escape,
    Tab,
    Backspace,
    Delete,
    A,
    C,
    H,
    M,
    Q,
    S,
    V,
    X,
    Z,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    F1,
    F2,
    F3,
    F4,
    F11,
    Equal,
    Minus,
    KeypadAdd,
    KeypadSubtract,
    Left,
    Right,
    Up,
    Down,
};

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
