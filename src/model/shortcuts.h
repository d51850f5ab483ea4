#pragma once

// The program's global keyboard shortcuts, read from a toolkit-neutral snapshot of this frame's
// key presses, which the views fill from the toolkit layer's key state.

#include <bitset>
#include <cstddef>

#include "platform/keyboard.h"

namespace tarmel {

struct App;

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
