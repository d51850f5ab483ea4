/*
 * Translates the program's keys to GLFW codes and answers questions about them from ImGui's input
 * state. The queries go through the one translation table, then index ImGui's key array with the
 * result. They need a current ImGui context, and a press is judged by the down times that ImGui
 * updates once per frame.
 */
#include "ui/keys.h"

#include <GLFW/glfw3.h>
#include <imgui.h>

#include "platform/fatal.h"

namespace tarmel::ui {

// The switch has no default, so a compiler that warns about unhandled enum values can point out a
// new key without a code.
int key_code(Key key) {
    switch (key) {
        case Key::Space:
            return GLFW_KEY_SPACE;
        case Key::Enter:
            return GLFW_KEY_ENTER;
        case Key::Escape:
            return GLFW_KEY_ESCAPE;
        case Key::Tab:
            return GLFW_KEY_TAB;
        case Key::Backspace:
            return GLFW_KEY_BACKSPACE;
        case Key::Delete:
            return GLFW_KEY_DELETE;
        case Key::A:
            return GLFW_KEY_A;
        case Key::C:
            return GLFW_KEY_C;
        case Key::F:
            return GLFW_KEY_F;
        case Key::H:
            return GLFW_KEY_H;
        case Key::M:
            return GLFW_KEY_M;
        case Key::Q:
            return GLFW_KEY_Q;
        case Key::S:
            return GLFW_KEY_S;
        case Key::V:
            return GLFW_KEY_V;
        case Key::X:
            return GLFW_KEY_X;
        case Key::Z:
            return GLFW_KEY_Z;
        // The digits are those of the main row; the keypad has separate GLFW codes.
        case Key::Num0:
            return GLFW_KEY_0;
        case Key::Num1:
            return GLFW_KEY_1;
        case Key::Num2:
            return GLFW_KEY_2;
        case Key::Num3:
            return GLFW_KEY_3;
        case Key::Num4:
            return GLFW_KEY_4;
        case Key::Num5:
            return GLFW_KEY_5;
        case Key::F1:
            return GLFW_KEY_F1;
        case Key::F2:
            return GLFW_KEY_F2;
        case Key::F3:
            return GLFW_KEY_F3;
        case Key::F4:
            return GLFW_KEY_F4;
        case Key::F11:
            return GLFW_KEY_F11;
        case Key::Equal:
            return GLFW_KEY_EQUAL;
        case Key::Minus:
            return GLFW_KEY_MINUS;
        case Key::KeypadAdd:
            return GLFW_KEY_KP_ADD;
        case Key::KeypadSubtract:
            return GLFW_KEY_KP_SUBTRACT;
        case Key::Left:
            return GLFW_KEY_LEFT;
        case Key::Right:
            return GLFW_KEY_RIGHT;
        case Key::Up:
            return GLFW_KEY_UP;
        case Key::Down:
            return GLFW_KEY_DOWN;
    }
    fatal("Unexpected index");
}

bool key_down(Key key) {
    // The code is checked against the array's size first, because it is used directly as an index.
    const int code = key_code(key);
    return code >= 0 && code < IM_ARRAYSIZE(ImGui::GetIO().KeysDown) &&
           ImGui::GetIO().KeysDown[code];
}

bool key_pressed(Key key) {
    const int code = key_code(key);
    // `false` turns key repeat off, so a key held for many frames counts once.
    // `KeyTaps::before_frame` resets the down time of a key tapped again between frames, which
    // makes it count anew here.
    return code >= 0 && code < IM_ARRAYSIZE(ImGui::GetIO().KeysDown) &&
           ImGui::IsKeyPressed(code, false);
}

Modifiers modifiers() {
    const ImGuiIO& io = ImGui::GetIO();
    // The order follows the fields of `Modifiers`: ctrl, shift, alt, super.
    return {io.KeyCtrl, io.KeyShift, io.KeyAlt, io.KeySuper};
}

}  // namespace tarmel::ui
