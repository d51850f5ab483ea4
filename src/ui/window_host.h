#pragma once

// The native window that the program, the toolkit gallery and the views preview run in: a GLFW
// window with an OpenGL 3.0 context, an ImGui context with its GLFW and OpenGL backends, and the
// frame loop (window events, key taps, `begin_frame`, the caller's frame, rendering, pointer
// shape). Fonts, theme and what a frame draws are the caller's; once its first frame has uploaded
// the font atlas, the atlas keeps no pixels of its own, so fonts are built before `run`:
//
//   auto host = ui::WindowHost::open({.title = "Tarmel"});
//   if (!host) report(host.error());
//   ui::build_fonts(*ImGui::GetIO().Fonts);
//   (*host)->run([&](const ui::HostFrame& frame) { draw(); return ui::HostReply{}; });

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/ico.h"

struct GLFWwindow;

namespace tarmel::ui {

struct WindowSettings {
    std::string title{};
    int width = 1280;
    int height = 800;
    // The smallest size the window can be given; 0: no limit.
    int min_width = 0;
    int min_height = 0;
    // None: the window system's own icon.
    std::optional<RgbaImage> icon{};
};

// What a frame learns of the window.
struct HostFrame {
    // Frames drawn before this one.
    std::uint64_t number = 0;
    // The window's close button (or another close request of the system) was used since the
    // previous frame. The window closes after this frame unless the frame keeps it open.
    bool close_requested = false;
};

// What the window does after a frame.
struct HostReply {
    // The next frame comes at the latest after this long, sooner on input; zero: at once.
    std::chrono::nanoseconds repaint_after{0};
    // Undo this frame's close request.
    bool keep_open = false;
    // Close the window after this frame.
    bool close = false;
};

class WindowHost {
  public:
    // Opens the window and makes its ImGui context the current one. The error says what failed,
    // with the window system's own words.
    static std::expected<std::unique_ptr<WindowHost>, std::string> open(WindowSettings settings);
    ~WindowHost();
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    GLFWwindow* window() const { return window_; }

    // Draws frames until the window closes. `frame` runs between ImGui::NewFrame (and
    // `begin_frame`) and ImGui::Render.
    void run(const std::function<HostReply(const HostFrame&)>& frame);

  private:
    struct Events;
    explicit WindowHost(GLFWwindow* window);

    GLFWwindow* window_;
    std::unique_ptr<Events> events_;
};

}  // namespace tarmel::ui
