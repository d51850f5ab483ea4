#include "shell.h"

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <utility>

#include "model/app.h"
#include "model/services.h"
#include "model/updates.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/fatal.h"
#include "platform/folders.h"
#include "platform/log.h"
#include "ui/cursors.h"
#include "ui/images.h"
#include "ui/item_log.h"
#include "ui/key_taps.h"
#include "ui/resources.h"
#include "ui/widgets.h"
#include "views/app_update.h"
#include "window_hints.h"

namespace tarmel {

namespace {

constexpr const char* kTarget = "Tarmel";
constexpr int kIconSide = 128;
constexpr int kMinWidth = 1200;
constexpr int kMinHeight = 700;
constexpr int kStartWidth = 1280;
constexpr int kStartHeight = 800;

std::string last_glfw_error;

void remember_glfw_error(int code, const char* description) {
    last_glfw_error = std::string(description ? description : "unknown error") + " (GLFW error " +
                      std::to_string(code) + ")";
}

// What the window's callbacks leave for the next frame.
struct WindowEvents {
    bool close_requested = false;
    ui::KeyTaps taps;
};

void on_close_request(GLFWwindow* window) {
    if (auto* events = static_cast<WindowEvents*>(glfwGetWindowUserPointer(window))) {
        events->close_requested = true;
    }
}

// Installed before ImGui's own key callback, which calls it first and then updates its key
// states.
void on_key(GLFWwindow* window, int key, int, int action, int mods) {
    auto* events = static_cast<WindowEvents*>(glfwGetWindowUserPointer(window));
    if (events != nullptr && action == GLFW_PRESS) {
        events->taps.on_press(key, (mods & GLFW_MOD_CONTROL) != 0);
    }
}

// Sends the title-bar buttons to the window manager only when they change.
class TitleButtonControl {
  public:
    explicit TitleButtonControl(GLFWwindow* window) : window_(window) {}

    void apply(const TitleButtons& buttons) {
        if (known_ && applied_ == buttons) {
            return;
        }
        known_ = true;
        applied_ = buttons;
        set_title_bar_functions(window_, buttons.close, buttons.minimise, buttons.maximise);
    }

  private:
    GLFWwindow* window_;
    bool known_ = false;
    TitleButtons applied_;
};

class FullScreenControl {
  public:
    explicit FullScreenControl(GLFWwindow* window) : window_(window) {}

    void apply(bool on) {
        if (on == on_) {
            return;
        }
        if (on) {
            GLFWmonitor* monitor = glfwGetPrimaryMonitor();
            const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
            if (mode == nullptr) {
                return;  // nothing to fill; try again next frame
            }
            glfwGetWindowPos(window_, &x_, &y_);
            glfwGetWindowSize(window_, &width_, &height_);
            glfwSetWindowMonitor(window_, monitor, 0, 0, mode->width, mode->height,
                                 mode->refreshRate);
        } else {
            glfwSetWindowMonitor(window_, nullptr, x_, y_, width_, height_, GLFW_DONT_CARE);
        }
        on_ = on;
    }

  private:
    GLFWwindow* window_;
    bool on_ = false;
    int x_ = 0, y_ = 0, width_ = kStartWidth, height_ = kStartHeight;
};

Services real_services(std::shared_ptr<rask::PortLister> port_lister,
                       const std::string& release_list_url) {
    const platform::Environment env = platform::process_environment();
    Services services;
    services.clock = std::make_shared<platform::SystemClock>();
    services.desktop = std::make_shared<platform::XdgDesktop>();
    services.documents_dir = platform::documents_folder(env);
    services.app_data_dir = platform::app_data_folder(env).value_or(std::filesystem::path());
    services.release_list_url =
        release_list_url.empty() ? std::string(DEFAULT_RELEASE_LIST_URL) : release_list_url;
    services.port_lister = std::move(port_lister);
    return services;
}

int window_error(const std::string& what) {
    std::fprintf(stderr, "Error: %s: %s\n", what.c_str(),
                 last_glfw_error.empty() ? "no further detail" : last_glfw_error.c_str());
    return 1;
}

}  // namespace

std::expected<ui::RgbaImage, std::string> window_icon() {
    const auto bytes = ui::resource("images/icon.ico");
    if (!bytes) {
        return std::unexpected(std::string("the window icon is not embedded"));
    }
    auto image = ui::decode_ico(*bytes);
    if (!image) {
        return std::unexpected(image.error());
    }
    // The window is handed a 128 × 128 image; anything else would be read out of bounds.
    if (image->width != kIconSide || image->height != kIconSide ||
        image->pixels.size() != static_cast<std::size_t>(kIconSide * kIconSide * 4)) {
        return std::unexpected("the window icon is " + std::to_string(image->width) + " x " +
                               std::to_string(image->height) + " pixels instead of 128 x 128");
    }
    return image;
}

int run_program(const ProgramOptions& options) {
    platform::SystemClock start_clock;
    if (auto logging = log::start_logging(start_clock); !logging) {
        // The program works without its log file; say so once where someone may see it.
        std::fprintf(stderr, "Could not create the log file: %s\n", logging.error().c_str());
    }
    panic::install_hook();

    TLOG_TRACE(kTarget, "Attempting to unwrap Option 'icon'.");
    std::optional<ui::RgbaImage> icon;
    if (auto decoded = window_icon()) {
        icon = std::move(*decoded);
        TLOG_TRACE(kTarget, "Successfully unwrapped Option 'icon'.");
    } else {
        TLOG_ERROR(kTarget, "The window icon could not be decoded: {}", decoded.error());
    }

    glfwSetErrorCallback(remember_glfw_error);
    if (!glfwInit()) {
        return window_error("the window system could not be initialised");
    }
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    GLFWwindow* window = glfwCreateWindow(kStartWidth, kStartHeight, "Tarmel", nullptr, nullptr);
    if (window == nullptr) {
        const int status = window_error("the window could not be created");
        glfwTerminate();
        return status;
    }
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);
    glfwSetWindowSizeLimits(window, kMinWidth, kMinHeight, GLFW_DONT_CARE, GLFW_DONT_CARE);
    if (icon) {
        GLFWimage image{kIconSide, kIconSide, icon->pixels.data()};
        glfwSetWindowIcon(window, 1, &image);
    }
    WindowEvents events;
    glfwSetWindowUserPointer(window, &events);
    glfwSetWindowCloseCallback(window, on_close_request);
    glfwSetKeyCallback(window, on_key);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Nothing of the toolkit's own state is kept between runs.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    ImGui_ImplOpenGL3_Init("#version 130");
    ui::set_texture_backend(ui::opengl_texture_backend());
    ui::set_item_log_enabled(options.record_items);

    {
        auto cursors = std::make_unique<ui::CursorShapes>();
        TitleButtonControl title_buttons(window);
        FullScreenControl full_screen(window);
        std::optional<App> app;
        app.emplace(new_app(real_services(options.port_lister, options.release_list_url)));
        const Pages pages = standard_pages();

        double wait_s = 0.0;
        for (;;) {
            if (wait_s > 0.0) {
                glfwWaitEventsTimeout(wait_s);
            } else {
                glfwPollEvents();
            }
            const bool close_requested = std::exchange(events.close_requested, false);

            ImGui_ImplOpenGL3_NewFrame();
            ImGui_ImplGlfw_NewFrame();
            events.taps.before_frame(
                io, [window](int key) { return glfwGetKey(window, key) == GLFW_PRESS; });
            ImGui::NewFrame();
            ui::begin_frame();
            const FrameEffects effects = update(*app, close_requested, pages);
            if (options.after_frame) {
                options.after_frame(window);
            }
            ImGui::Render();

            if (effects.cancel_close) {
                glfwSetWindowShouldClose(window, GLFW_FALSE);
            }
            title_buttons.apply(effects.title_buttons);
            full_screen.apply(effects.fullscreen);
            if (effects.close_window) {
                glfwSetWindowShouldClose(window, GLFW_TRUE);
            }
            cursors->apply(window, ui::requested_cursor());

            int width = 0, height = 0;
            glfwGetFramebufferSize(window, &width, &height);
            glViewport(0, 0, width, height);
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
            glfwSwapBuffers(window);

            if (glfwWindowShouldClose(window)) {
                break;
            }
            wait_s = std::chrono::duration<double>(effects.repaint_after).count();
        }
        app.reset();
    }

    ui::set_texture_backend(nullptr);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ui::release_context(ImGui::GetCurrentContext());
    ImGui::DestroyContext();
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}

}  // namespace tarmel
