#include "ui/key_taps.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <set>

#include "ui/keys.h"

namespace tarmel::ui {
namespace {

// The keyboard as the window would report it now.
struct Keyboard {
    std::set<int> down;
    std::function<bool(int)> query() {
        return [this](int key) { return down.contains(key); };
    }
};

// What a frame's widgets see of the keyboard: the keys that went down and whether Ctrl is held.
struct Seen {
    std::set<Key> pressed;
    bool ctrl = false;
    bool is_pressed(Key key) const { return pressed.contains(key); }
};

// A headless ImGui context whose frames read what KeyTaps left in its input.
class Context {
  public:
    Context() : context_(ImGui::CreateContext()) {
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = {800, 600};
        io.IniFilename = nullptr;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    ~Context() { ImGui::DestroyContext(context_); }

    // One frame: KeyTaps first, as the window does, then what the toolkit's keys report.
    Seen frame(KeyTaps& taps, Keyboard& keyboard) {
        taps.before_frame(ImGui::GetIO(), keyboard.query());
        ImGui::NewFrame();
        Seen seen;
        seen.ctrl = modifiers().ctrl;
        for (std::size_t i = 0; i < kKeyCount; ++i) {
            if (key_pressed(static_cast<Key>(i))) {
                seen.pressed.insert(static_cast<Key>(i));
            }
        }
        ImGui::EndFrame();
        return seen;
    }

  private:
    ImGuiContext* context_;
};

TEST(KeyTaps, AKeyPressedAndReleasedBetweenFramesIsPressedInTheNextFrameOnly) {
    Context context;
    ImGuiIO& io = ImGui::GetIO();
    KeyTaps taps;
    Keyboard keyboard;
    // Press and release arrived in one batch: ImGui's own state already says "up" again.
    taps.on_press(GLFW_KEY_SPACE, false);
    io.KeysDown[GLFW_KEY_SPACE] = false;

    const Seen first = context.frame(taps, keyboard);
    EXPECT_TRUE(first.is_pressed(Key::Space));
    EXPECT_FALSE(first.ctrl);
    const Seen second = context.frame(taps, keyboard);
    EXPECT_FALSE(second.is_pressed(Key::Space));
    EXPECT_FALSE(io.KeysDown[GLFW_KEY_SPACE]);
}

TEST(KeyTaps, AKeyLetGoAndPressedAgainBetweenFramesIsPressedAgain) {
    Context context;
    ImGuiIO& io = ImGui::GetIO();
    KeyTaps taps;
    Keyboard keyboard;
    keyboard.down = {GLFW_KEY_SPACE};
    taps.on_press(GLFW_KEY_SPACE, false);
    io.KeysDown[GLFW_KEY_SPACE] = true;
    ASSERT_TRUE(context.frame(taps, keyboard).is_pressed(Key::Space));

    struct Case {
        const char* name;
        bool down_at_frame;
    };
    // Released and pressed again while a frame was busy: still held, or a whole tap again.
    for (const Case& c : {Case{"still held", true}, Case{"tapped", false}}) {
        SCOPED_TRACE(c.name);
        taps.on_press(GLFW_KEY_SPACE, false);
        io.KeysDown[GLFW_KEY_SPACE] = c.down_at_frame;
        keyboard.down = c.down_at_frame ? std::set<int>{GLFW_KEY_SPACE} : std::set<int>{};
        EXPECT_TRUE(context.frame(taps, keyboard).is_pressed(Key::Space));
        EXPECT_FALSE(context.frame(taps, keyboard).is_pressed(Key::Space));
    }
}

TEST(KeyTaps, ATappedCtrlComboKeepsItsCtrlForThatFrame) {
    Context context;
    ImGuiIO& io = ImGui::GetIO();
    KeyTaps taps;
    Keyboard keyboard;
    taps.on_press(GLFW_KEY_S, true);
    io.KeyCtrl = false;  // Ctrl was let go before the frame, too

    const Seen first = context.frame(taps, keyboard);
    EXPECT_TRUE(first.is_pressed(Key::S));
    EXPECT_TRUE(first.ctrl);
    const Seen second = context.frame(taps, keyboard);
    EXPECT_FALSE(second.ctrl);
    EXPECT_FALSE(second.is_pressed(Key::S));
}

TEST(KeyTaps, CtrlLetGoBeforeTheStillHeldKeyStillCounts) {
    Context context;
    ImGuiIO& io = ImGui::GetIO();
    KeyTaps taps;
    Keyboard keyboard;
    keyboard.down = {GLFW_KEY_F};
    taps.on_press(GLFW_KEY_F, true);
    io.KeysDown[GLFW_KEY_F] = true;
    io.KeyCtrl = false;

    const Seen first = context.frame(taps, keyboard);
    EXPECT_TRUE(first.is_pressed(Key::F));
    EXPECT_TRUE(first.ctrl);
    const Seen second = context.frame(taps, keyboard);
    EXPECT_FALSE(second.ctrl);
    EXPECT_TRUE(io.KeysDown[GLFW_KEY_F]);  // still held on the keyboard
}

TEST(KeyTaps, KeysStillHeldAreLeftToTheWindowsEvents) {
    Context context;
    ImGuiIO& io = ImGui::GetIO();
    KeyTaps taps;
    Keyboard keyboard;
    keyboard.down = {GLFW_KEY_LEFT_CONTROL, GLFW_KEY_H};
    io.KeysDown[GLFW_KEY_LEFT_CONTROL] = true;
    io.KeyCtrl = true;
    io.KeysDown[GLFW_KEY_H] = true;
    taps.on_press(GLFW_KEY_H, true);

    EXPECT_TRUE(context.frame(taps, keyboard).is_pressed(Key::H));
    // Still held: neither released by KeyTaps nor pressed again.
    const Seen second = context.frame(taps, keyboard);
    EXPECT_TRUE(io.KeysDown[GLFW_KEY_H]);
    EXPECT_TRUE(io.KeyCtrl);
    EXPECT_FALSE(second.is_pressed(Key::H));
}

TEST(KeyTaps, KeyCodesOutsideImGuisTableAreIgnored) {
    Context context;
    KeyTaps taps;
    Keyboard keyboard;
    taps.on_press(GLFW_KEY_UNKNOWN, false);
    taps.on_press(100000, true);
    const Seen keys = context.frame(taps, keyboard);
    EXPECT_EQ(keys.pressed.size(), 0u);
    EXPECT_FALSE(keys.ctrl);
}

}  // namespace
}  // namespace tarmel::ui
