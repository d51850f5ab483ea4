#pragma once

// The program's global keyboard shortcuts, read from a toolkit-neutral snapshot of this frame's
// key presses so that the GUI layer only maps its own key codes into it.

#include <bitset>
#include <cstddef>
#include <cstdint>

namespace tarmel {

struct App;

// Every key a shortcut uses; the digits are the number-row keys 0 to 5.
enum class Key : std::uint8_t {
    Escape,
    Space,
    Q,
    S,
    M,
    H,
    F,
    F1,
    F2,
    F3,
    F4,
    F11,
    Num0,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
};
inline constexpr std::size_t kKeyCount = static_cast<std::size_t>(Key::Num5) + 1;

// The keys pressed (press events, not keys held) in this frame, and whether Ctrl is held.
struct KeySnapshot {
    std::bitset<kKeyCount> pressed;
    bool ctrl = false;

    KeySnapshot& press(Key key) {
        pressed.set(static_cast<std::size_t>(key));
        return *this;
    }
    bool is_pressed(Key key) const { return pressed.test(static_cast<std::size_t>(key)); }
};

// Sets or toggles App fields for this frame's shortcuts; never touches the instrument or files.
// Runs on every page, also while a modal window is open.
void handle_shortcuts(App& app, const KeySnapshot& keys);

}  // namespace tarmel
