#pragma once

// Pointer shapes ImGui and GLFW 3.3 lack (help, busy, progress), drawn by us and installed by the
// window host (window_host.h) after each frame:
//
//   ui::CursorShapes cursors;            // after the window exists
//   ...ImGui::Render(); cursors.apply(window, ui::requested_cursor());
//
// For the other shapes ImGui's GLFW backend keeps choosing the pointer.

#include "ui/ico.h"
#include "ui/widgets.h"

struct GLFWwindow;
struct GLFWcursor;

namespace tarmel::ui {

struct CursorImage {
    RgbaImage image;
    int hot_x = 0, hot_y = 0;
};

// The picture of `cursor` (Help, Busy, Progress); an empty image for the shapes GLFW provides.
CursorImage cursor_image(Cursor cursor);

class CursorShapes {
  public:
    CursorShapes() = default;
    ~CursorShapes();
    CursorShapes(const CursorShapes&) = delete;
    CursorShapes& operator=(const CursorShapes&) = delete;

    // Shows `cursor` in `window` when it is one of ours; does nothing otherwise.
    void apply(GLFWwindow* window, Cursor cursor);

  private:
    GLFWcursor* help_ = nullptr;
    GLFWcursor* busy_ = nullptr;
    GLFWcursor* progress_ = nullptr;
};

}  // namespace tarmel::ui
