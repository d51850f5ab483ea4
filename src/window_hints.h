#pragma once

struct GLFWwindow;

namespace tarmel {

// Which of the title bar's window functions the window manager offers. GLFW has no per-button
// control; on X11 the window manager reads the allowed functions from the Motif hints. Does
// nothing on other window systems.
void set_title_bar_functions(GLFWwindow* window, bool close, bool minimise, bool maximise);

// The functions the X11 window manager is told about, as the Motif hints' bit set; all of them
// when no hints are set (or outside X11).
struct TitleBarFunctions {
    bool close = true, minimise = true, maximise = true;
};
TitleBarFunctions title_bar_functions(GLFWwindow* window);

}  // namespace tarmel
