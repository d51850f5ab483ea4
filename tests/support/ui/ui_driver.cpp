#include "ui_driver.h"

#include "ui/fonts.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include <GLFW/glfw3.h>

#include <cstdio>
#include <cstdlib>

namespace tarmel::testing {
namespace {

// Building the atlas takes a moment; every driver of a test process shares one. CTest runs each
// test case as a process of its own, so that moment is paid once per case: it is kept to the
// build itself, without the RGBA conversion a renderer would need.
ImFontAtlas* shared_atlas() {
    static ImFontAtlas* atlas = [] {
        auto* a = new ImFontAtlas();
        if (auto built = ui::build_fonts(*a); !built) {
            std::fprintf(stderr, "UiDriver: %s\n", built.error().c_str());
            std::abort();
        }
        // No renderer takes the pixels: a stand-in texture id, and the pixels go at once, as they
        // go in the window after its upload.
        a->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(1)));
        ui::release_atlas_pixels(*a);
        return a;
    }();
    return atlas;
}

void map_keys(ImGuiIO& io) {
    // The same key codes as ImGui's GLFW backend, so views see identical input in tests.
    io.KeyMap[ImGuiKey_Tab] = GLFW_KEY_TAB;
    io.KeyMap[ImGuiKey_LeftArrow] = GLFW_KEY_LEFT;
    io.KeyMap[ImGuiKey_RightArrow] = GLFW_KEY_RIGHT;
    io.KeyMap[ImGuiKey_UpArrow] = GLFW_KEY_UP;
    io.KeyMap[ImGuiKey_DownArrow] = GLFW_KEY_DOWN;
    io.KeyMap[ImGuiKey_PageUp] = GLFW_KEY_PAGE_UP;
    io.KeyMap[ImGuiKey_PageDown] = GLFW_KEY_PAGE_DOWN;
    io.KeyMap[ImGuiKey_Home] = GLFW_KEY_HOME;
    io.KeyMap[ImGuiKey_End] = GLFW_KEY_END;
    io.KeyMap[ImGuiKey_Insert] = GLFW_KEY_INSERT;
    io.KeyMap[ImGuiKey_Delete] = GLFW_KEY_DELETE;
    io.KeyMap[ImGuiKey_Backspace] = GLFW_KEY_BACKSPACE;
    io.KeyMap[ImGuiKey_Space] = GLFW_KEY_SPACE;
    io.KeyMap[ImGuiKey_Enter] = GLFW_KEY_ENTER;
    io.KeyMap[ImGuiKey_Escape] = GLFW_KEY_ESCAPE;
    io.KeyMap[ImGuiKey_KeyPadEnter] = GLFW_KEY_KP_ENTER;
    io.KeyMap[ImGuiKey_A] = GLFW_KEY_A;
    io.KeyMap[ImGuiKey_C] = GLFW_KEY_C;
    io.KeyMap[ImGuiKey_V] = GLFW_KEY_V;
    io.KeyMap[ImGuiKey_X] = GLFW_KEY_X;
    io.KeyMap[ImGuiKey_Y] = GLFW_KEY_Y;
    io.KeyMap[ImGuiKey_Z] = GLFW_KEY_Z;
}

}  // namespace

UiDriver::UiDriver(FrameFn frame, ImVec2 display_size) : frame_(std::move(frame)) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    context_ = ImGui::CreateContext(shared_atlas());
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = display_size;
    io.DeltaTime = 1.0f / 60.0f;
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // Without this, a few long plot lines overflow ImGui's 16-bit indices and hit an assert.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    map_keys(io);
    ui::set_theme(ui::Theme::Dark);
    ui::set_item_log_enabled(true);
    if (previous != nullptr) {
        ImGui::SetCurrentContext(previous);
    }
}

UiDriver::~UiDriver() {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(context_);
    ui::release_context(context_);
    ImGui::DestroyContext(context_);
    if (previous != context_) {
        ImGui::SetCurrentContext(previous);
    }
}

void UiDriver::frame() {
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = mouse_;
    for (int i = 0; i < 5; ++i) {
        io.MouseDown[i] = down_[i];
    }
    io.MouseWheel = wheel_;
    io.KeyCtrl = mods_.ctrl;
    io.KeyShift = mods_.shift;
    io.KeyAlt = mods_.alt;
    io.KeySuper = mods_.super;
    for (bool& k : io.KeysDown) {
        k = false;
    }
    if (key_down_ >= 0) {
        io.KeysDown[key_down_] = true;
    }
    if (!typed_.empty()) {
        io.AddInputCharactersUTF8(typed_.c_str());
        typed_.clear();
    }
    ImGui::NewFrame();
    ui::begin_frame();
    if (frame_) {
        frame_();
    }
    ImGui::Render();
    wheel_ = 0;
}

void UiDriver::run_frames(int n) {
    for (int i = 0; i < n; ++i) {
        frame();
    }
}

std::span<const ui::ItemRecord> UiDriver::items() const {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(context_);
    // Between frames the "current" items are those of the frame that just ended.
    const auto items = ui::current_frame_items();
    ImGui::SetCurrentContext(previous);
    return items;
}

const ui::ItemRecord* UiDriver::find(std::string_view label, int nth) const {
    int seen = 0;
    for (const ui::ItemRecord& r : items()) {
        if (r.label == label && seen++ == nth) {
            return &r;
        }
    }
    return nullptr;
}

bool UiDriver::aim(std::string_view label, int nth) {
    // Items can move between frames (a popup settles after its first frame): follow them a little.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ui::ItemRecord* r = find(label, nth);
        if (r == nullptr) {
            return false;
        }
        const bool inside = mouse_.x >= r->min.x && mouse_.x < r->max.x && mouse_.y >= r->min.y &&
                            mouse_.y < r->max.y;
        if (inside && attempt > 0) {
            return true;
        }
        move_mouse(r->center());
    }
    return find(label, nth) != nullptr;
}

bool UiDriver::click_at(std::string_view label, int nth, ImGuiMouseButton button, int clicks) {
    if (!aim(label, nth)) {
        return false;
    }
    for (int i = 0; i < clicks; ++i) {
        mouse_down(button);
        mouse_up(button);
    }
    return true;
}

bool UiDriver::click(std::string_view label, int nth) {
    return click_at(label, nth, ImGuiMouseButton_Left, 1);
}
bool UiDriver::right_click(std::string_view label, int nth) {
    return click_at(label, nth, ImGuiMouseButton_Right, 1);
}
bool UiDriver::double_click(std::string_view label, int nth) {
    return click_at(label, nth, ImGuiMouseButton_Left, 2);
}

std::optional<std::string> UiDriver::hover_text(std::string_view label, int nth) {
    if (!aim(label, nth)) {
        return std::nullopt;
    }
    const ui::ItemRecord* now = find(label, nth);
    if (now == nullptr) {
        return std::nullopt;
    }
    return now->hover_shown ? now->hover_text : std::string();
}

std::optional<bool> UiDriver::enabled(std::string_view label, int nth) const {
    const ui::ItemRecord* r = find(label, nth);
    return r ? std::optional<bool>(r->enabled) : std::nullopt;
}

std::optional<bool> UiDriver::checked(std::string_view label, int nth) const {
    const ui::ItemRecord* r = find(label, nth);
    return r ? r->checked : std::nullopt;
}

void UiDriver::press(ui::Key key, ui::Modifiers mods) {
    mods_ = mods;
    key_down_ = ui::key_code(key);
    frame();
    key_down_ = -1;
    frame();
    mods_ = {};
}

void UiDriver::type_text(std::string_view text) {
    typed_ = text;
    frame();
}

bool UiDriver::open_number_entry(std::string_view label, int nth) {
    if (!aim(label, nth)) {
        return false;
    }
    const ui::ItemRecord* r = find(label, nth);
    if (r == nullptr) {
        return false;
    }
    // The value field is the right end of a slider's rectangle and the whole of a drag value's.
    move_mouse({r->max.x - 8, r->center().y});
    for (int i = 0; i < 2; ++i) {
        mouse_down();
        mouse_up();
    }
    return true;
}

void UiDriver::move_mouse(ImVec2 pos) {
    mouse_ = pos;
    frame();
}

void UiDriver::mouse_down(ImGuiMouseButton button) {
    down_[button] = true;
    frame();
}

void UiDriver::mouse_up(ImGuiMouseButton button) {
    down_[button] = false;
    frame();
}

void UiDriver::scroll(float wheel, ui::Modifiers mods) {
    mods_ = mods;
    wheel_ = wheel;
    frame();
    mods_ = {};
}

void UiDriver::drag(ImVec2 from, ImVec2 to, ImGuiMouseButton button) {
    move_mouse(from);
    mouse_down(button);
    constexpr int kSteps = 4;
    for (int i = 1; i <= kSteps; ++i) {
        move_mouse(
            ImVec2(from.x + (to.x - from.x) * i / kSteps, from.y + (to.y - from.y) * i / kSteps));
    }
    mouse_up(button);
}

}  // namespace tarmel::testing
