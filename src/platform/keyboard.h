#pragma once

// The keyboard keys the program reacts to, named apart from any toolkit: the model's shortcut
// rules read them from a snapshot, and the toolkit layer (src/ui/keys.*) maps each to the key
// code of the window system. Kept here, below both, so that the model needs no GUI header.

#include <cstddef>
#include <cstdint>

namespace tarmel {

// The digits are the number-row keys, not the keypad's.
enum class Key : std::uint8_t {
    Space,
    Enter,
    Escape,
    Tab,
    Backspace,
    Delete,
    A,
    C,
    F,
    H,
    M,
    Q,
    S,
    V,
    X,
    Z,
    Num0,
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
    Down,  // keep last: kKeyCount follows it
};
inline constexpr std::size_t kKeyCount = static_cast<std::size_t>(Key::Down) + 1;

}  // namespace tarmel
