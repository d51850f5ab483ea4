/*
 * Reads and writes the `_MOTIF_WM_HINTS` property of a GLFW window's X11 window, which tells the
 * window manager what functions the title bar may offer. Setter and getter both resolve display,
 * window and atom through one helper first. When that fails, the setter returns without effect and
 * the getter answers that everything is allowed. The bits are set and tested through the same
 * constants, so what the setter stores can be read back by the getter.
 */
#include "window_hints.h"

// Xlib's macros (None, Bool, Status, ...) stay confined to this file.
#include <GLFW/glfw3.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

// GLFW's X11 access functions. glfw3native.h would declare them but also pulls in the headers of
// X extensions that the program does not use.
extern "C" {
Display* glfwGetX11Display(void);
::Window glfwGetX11Window(GLFWwindow* window);
}

namespace tarmel {

namespace {

constexpr unsigned long kFunctionsField = 1UL << 0;
// In the Motif hints this bit inverts the others: they then list what to take away. The setter
// therefore leaves it clear.
constexpr unsigned long kFuncAll = 1UL << 0;
constexpr unsigned long kFuncResize = 1UL << 1;
constexpr unsigned long kFuncMove = 1UL << 2;
constexpr unsigned long kFuncMinimize = 1UL << 3;
constexpr unsigned long kFuncMaximize = 1UL << 4;
constexpr unsigned long kFuncClose = 1UL << 5;

struct X11Target {
    Display* display = nullptr;
    ::Window window = 0;
    Atom hints = 0;
};

// Fills target only as far as it gets, so its fields count only after a true result. Passing False
// to XInternAtom creates the atom if it does not exist yet.
bool x11_target(GLFWwindow* window, X11Target& target) {
    target.display = glfwGetX11Display();
    if (target.display == nullptr) {
        return false;
    }
    target.window = glfwGetX11Window(window);
    if (target.window == 0) {
        return false;
    }
    target.hints = XInternAtom(target.display, "_MOTIF_WM_HINTS", False);
    return true;
}

}  // namespace

void set_title_bar_functions(GLFWwindow* window, bool close, bool minimise, bool maximise) {
    X11Target x;
    if (!x11_target(window, x)) {
        return;
    }
    if (close && minimise && maximise) {
        // Everything allowed again: the window manager's defaults apply.
        XDeleteProperty(x.display, x.window, x.hints);
    } else {
        // The field lists the whole permitted set, so leaving out resize and move would withdraw
        // them too. Close alone gives 2 | 4 | 32 = 38.
        unsigned long functions = kFuncResize | kFuncMove;
        if (minimise) {
            functions |= kFuncMinimize;
        }
        if (maximise) {
            functions |= kFuncMaximize;
        }
        if (close) {
            functions |= kFuncClose;
        }
        // flags, functions, decorations, input mode, status
        long hints[5] = {static_cast<long>(kFunctionsField), static_cast<long>(functions), 0, 0, 0};
        // Format 32 makes Xlib read an array of C longs, even where a long has 64 bits; an array
        // of 32-bit integers would be misread.
        XChangeProperty(x.display, x.window, x.hints, x.hints, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(hints), 5);
    }
    // Xlib buffers requests; this sends the change now instead of with some later call.
    XFlush(x.display);
}

TitleBarFunctions title_bar_functions(GLFWwindow* window) {
    TitleBarFunctions out;
    X11Target x;
    if (!x11_target(window, x)) {
        return out;
    }
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // A property that is not set still returns Success, but with null data, and so ends in the
    // defaults too.
    if (XGetWindowProperty(x.display, x.window, x.hints, 0, 5, False, x.hints, &type, &format,
                           &count, &after, &data) != Success ||
        data == nullptr) {
        return out;
    }
    if (format == 32 && count >= 2) {
        const long* hints = reinterpret_cast<const long*>(data);
        const auto flags = static_cast<unsigned long>(hints[0]);
        const auto functions = static_cast<unsigned long>(hints[1]);
        if ((flags & kFunctionsField) != 0 && (functions & kFuncAll) == 0) {
            out.close = (functions & kFuncClose) != 0;
            out.minimise = (functions & kFuncMinimize) != 0;
            out.maximise = (functions & kFuncMaximize) != 0;
        }
    }
    XFree(data);
    return out;
}

}  // namespace tarmel
