/*
 * Builds the program around the App and runs it until the window host's loop ends. `run_program`
 * starts logging, installs the panic hook, decodes the icon, opens the window and then creates the
 * App with the real services. On each frame `update` returns the effects wanted, which go to the
 * window through the two control objects and back to the host as its reply. The control objects
 * remember what they last applied, so an unchanged request costs no window call.
 */
#include "shell.h"

#include <GLFW/glfw3.h>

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
#include "ui/item_log.h"
#include "ui/resources.h"
#include "ui/window_host.h"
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

// Sends the title-bar buttons to the window manager only when they change.
class TitleButtonControl {
  public:
    explicit TitleButtonControl(GLFWwindow* window) : window_(window) {}

    void apply(const TitleButtons& buttons) {
        // `known_` is false until the first call, so the first request reaches the window even if
        // it equals a default `TitleButtons`.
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
        // `update` asks for a state on every frame; only a change from `on_` switches the window.
        if (on == on_) {
            return;
        }
        if (on) {
            GLFWmonitor* monitor = glfwGetPrimaryMonitor();
            const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
            if (mode == nullptr) {
                return;  // nothing to fill; try again next frame
            }
            // Position and size must be saved before the switch, since the window takes the
            // monitor's afterwards. They are what leaving full screen restores.
            glfwGetWindowPos(window_, &x_, &y_);
            glfwGetWindowSize(window_, &width_, &height_);
            glfwSetWindowMonitor(window_, monitor, 0, 0, mode->width, mode->height,
                                 mode->refreshRate);
        } else {
            // A null monitor makes the window an ordinary one again; GLFW ignores the refresh rate
            // in that case.
            glfwSetWindowMonitor(window_, nullptr, x_, y_, width_, height_, GLFW_DONT_CARE);
        }
        // Set only once the switch has been requested. The early return for a missing video mode
        // leaves it false, which is what makes the next frame try again.
        on_ = on;
    }

  private:
    GLFWwindow* window_;
    bool on_ = false;
    // Overwritten on each entry to full screen, so the initial values are never used for
    // restoring.
    int x_ = 0, y_ = 0, width_ = kStartWidth, height_ = kStartHeight;
};

Services real_services(std::shared_ptr<rask::PortLister> port_lister,
                       const std::string& release_list_url) {
    const platform::Environment env = platform::process_environment();
    Services services;
    services.clock = std::make_shared<platform::SystemClock>();
    services.desktop = std::make_shared<platform::XdgDesktop>();
    services.documents_dir = platform::documents_folder(env);
    // An empty path stands for "no application data folder found".
    services.app_data_dir = platform::app_data_folder(env).value_or(std::filesystem::path());
    services.release_list_url =
        release_list_url.empty() ? std::string(DEFAULT_RELEASE_LIST_URL) : release_list_url;
    services.port_lister = std::move(port_lister);
    return services;
}

}  // namespace

std::expected<ui::RgbaImage, std::string> window_icon() {
    const auto bytes = ui::resource("images/icon.ico");
    // A missing resource, a failed decode and a wrong size each come back as an error text, so the
    // caller can log the cause and go on without an icon.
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

// Returns 1 when the window cannot be opened and 0 after the window's loop has ended. Neither a
// missing log file nor a missing icon stops the program.
int run_program(const ProgramOptions& options) {
    platform::SystemClock start_clock;
    if (auto logging = log::start_logging(start_clock); !logging) {
        // The program works without its log file; say so once where someone may see it. The
        // error names the file already.
        std::fprintf(stderr, "%s\n", logging.error().c_str());
    }
    panic::install_hook();

    TLOG_TRACE(kTarget, "Attempting to unwrap Option 'icon'.");
    std::optional<ui::RgbaImage> icon;
    if (auto decoded = window_icon()) {
        icon = std::move(*decoded);
        TLOG_TRACE(kTarget, "Successfully unwrapped Option 'icon'.");
    } else {
        // `icon` stays empty, and the window is opened without one.
        TLOG_ERROR(kTarget, "The window icon could not be decoded: {}", decoded.error());
    }

    ui::WindowSettings settings{.title = "Tarmel",
                                .width = kStartWidth,
                                .height = kStartHeight,
                                .min_width = kMinWidth,
                                .min_height = kMinHeight,
                                .icon = std::move(icon)};
    auto host = ui::WindowHost::open(std::move(settings));
    if (!host) {
        std::fprintf(stderr, "Error: %s\n", host.error().c_str());
        return 1;
    }
    // Borrowed from the host, which is declared earlier and so outlives both control objects that
    // keep this pointer.
    GLFWwindow* window = (*host)->window();
    ui::set_item_log_enabled(options.record_items);
    TitleButtonControl title_buttons(window);
    FullScreenControl full_screen(window);
    // Declared after the window, so it goes before the window and the toolkit's context do.
    App app = new_app(real_services(options.port_lister, options.release_list_url));
    // The frame callback holds `app` and `pages` by reference, so both must live until `run`
    // returns.
    const Pages pages = standard_pages();

    (*host)->run([&](const ui::HostFrame& frame) {
        const FrameEffects effects = update(app, frame.close_requested, pages);
        // Runs before this frame's title-bar and full-screen requests are applied, so the callback
        // sees the window as the previous frame left it. An empty function is skipped.
        if (options.after_frame) {
            options.after_frame(window);
        }
        title_buttons.apply(effects.title_buttons);
        full_screen.apply(effects.fullscreen);
        return ui::HostReply{.repaint_after = effects.repaint_after,
                             .keep_open = effects.cancel_close,
                             .close = effects.close_window};
    });
    return 0;
}

}  // namespace tarmel
