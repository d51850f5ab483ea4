#include "ui/window_host.h"

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "ui/cursors.h"
#include "ui/fonts.h"
#include "ui/images.h"
#include "ui/key_taps.h"
#include "ui/widgets.h"

namespace tarmel::ui {

namespace {

std::string last_glfw_error;

void remember_glfw_error(int code, const char* description) {
    last_glfw_error = std::string(description ? description : "unknown error") + " (GLFW error " +
                      std::to_string(code) + ")";
}

std::string failure(const std::string& what) {
    return what + ": " + (last_glfw_error.empty() ? "no further detail" : last_glfw_error);
}

int size_limit(int pixels) {
    return pixels > 0 ? pixels : GLFW_DONT_CARE;
}

// Whether the current context reads textures through a swizzle (OpenGL 3.3, or an extension).
bool texture_swizzle_available() {
    int major = 0, minor = 0;
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version != nullptr && std::sscanf(version, "%d.%d", &major, &minor) == 2 &&
        (major > 3 || (major == 3 && minor >= 3))) {
        return true;
    }
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return extensions != nullptr && (std::strstr(extensions, "GL_ARB_texture_swizzle") != nullptr ||
                                     std::strstr(extensions, "GL_EXT_texture_swizzle") != nullptr);
}

void clear_gl_errors() {
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// ImGui's backend uploads the font atlas as RGBA, although every texel is white with the glyph
// coverage as alpha. One channel read as (1, 1, 1, coverage) samples the same and takes a quarter
// of the memory, which a software renderer takes from main memory. Runs right after the upload,
// while the atlas still has its pixels.
void narrow_font_texture(const ImFontAtlas& atlas) {
    if (atlas.TexID == ImTextureID{} || atlas.TexPixelsAlpha8 == nullptr ||
        atlas.TexPixelsRGBA32 == nullptr || atlas.TexPixelsUseColors ||
        !texture_swizzle_available()) {
        return;
    }
    GLint bound = 0, alignment = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<std::intptr_t>(atlas.TexID)));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    clear_gl_errors();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.TexWidth, atlas.TexHeight, 0, GL_RED,
                 GL_UNSIGNED_BYTE, atlas.TexPixelsAlpha8);
    const GLint swizzle[] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    if (glGetError() != GL_NO_ERROR) {
        // Back to what the backend uploaded: text must never go missing to save memory.
        const GLint identity[] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, identity);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, atlas.TexWidth, atlas.TexHeight, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, atlas.TexPixelsRGBA32);
        clear_gl_errors();
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
}

}  // namespace

// What the window's callbacks leave for the next frame, and the pointer shapes shown in it.
struct WindowHost::Events {
    bool close_requested = false;
    KeyTaps taps;
    CursorShapes cursors;

    static Events* of(GLFWwindow* window) {
        return static_cast<Events*>(glfwGetWindowUserPointer(window));
    }

    static void on_close_request(GLFWwindow* window) {
        if (Events* events = of(window)) {
            events->close_requested = true;
        }
    }

    // Installed before ImGui's own key callback, which calls it first and then updates its key
    // states.
    static void on_key(GLFWwindow* window, int key, int, int action, int mods) {
        Events* events = of(window);
        if (events != nullptr && action == GLFW_PRESS) {
            events->taps.on_press(key, (mods & GLFW_MOD_CONTROL) != 0);
        }
    }
};

WindowHost::WindowHost(GLFWwindow* window) : window_(window), events_(std::make_unique<Events>()) {}

std::expected<std::unique_ptr<WindowHost>, std::string> WindowHost::open(WindowSettings settings) {
    glfwSetErrorCallback(remember_glfw_error);
    if (!glfwInit()) {
        return std::unexpected(failure("the window system could not be initialised"));
    }
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    GLFWwindow* window =
        glfwCreateWindow(settings.width, settings.height, settings.title.c_str(), nullptr, nullptr);
    if (window == nullptr) {
        std::string error = failure("the window could not be created");
        glfwTerminate();
        return std::unexpected(std::move(error));
    }
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);
    if (settings.min_width > 0 || settings.min_height > 0) {
        glfwSetWindowSizeLimits(window, size_limit(settings.min_width),
                                size_limit(settings.min_height), GLFW_DONT_CARE, GLFW_DONT_CARE);
    }
    // GLFW reads width × height pixels; an image of another size would be read out of bounds.
    if (RgbaImage* icon = settings.icon ? &*settings.icon : nullptr;
        icon != nullptr && icon->width > 0 && icon->height > 0 &&
        icon->pixels.size() == static_cast<std::size_t>(icon->width) * icon->height * 4) {
        GLFWimage image{icon->width, icon->height, icon->pixels.data()};
        glfwSetWindowIcon(window, 1, &image);
    }
    std::unique_ptr<WindowHost> host(new WindowHost(window));
    glfwSetWindowUserPointer(window, host->events_.get());
    glfwSetWindowCloseCallback(window, Events::on_close_request);
    glfwSetKeyCallback(window, Events::on_key);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Nothing of the toolkit's own state is kept between runs.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    ImGui_ImplOpenGL3_Init("#version 130");
    set_texture_backend(opengl_texture_backend());
    return host;
}

WindowHost::~WindowHost() {
    // The pointer shapes are GLFW objects: they go while GLFW still runs.
    glfwSetWindowUserPointer(window_, nullptr);
    events_.reset();
    set_texture_backend(nullptr);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    release_context(ImGui::GetCurrentContext());
    ImGui::DestroyContext();
    glfwDestroyWindow(window_);
    glfwTerminate();
}

void WindowHost::run(const std::function<HostReply(const HostFrame&)>& frame) {
    ImGuiIO& io = ImGui::GetIO();
    std::chrono::nanoseconds wait{0};
    for (std::uint64_t number = 0;; ++number) {
        if (wait > std::chrono::nanoseconds::zero()) {
            glfwWaitEventsTimeout(std::chrono::duration<double>(wait).count());
        } else {
            glfwPollEvents();
        }
        const HostFrame input{.number = number,
                              .close_requested = std::exchange(events_->close_requested, false)};

        // The backend uploads the font atlas in its first frame; the pixels are not kept after.
        ImGui_ImplOpenGL3_NewFrame();
        narrow_font_texture(*io.Fonts);
        release_atlas_pixels(*io.Fonts);
        ImGui_ImplGlfw_NewFrame();
        events_->taps.before_frame(
            io, [this](int key) { return glfwGetKey(window_, key) == GLFW_PRESS; });
        ImGui::NewFrame();
        begin_frame();
        const HostReply reply = frame(input);
        ImGui::Render();

        if (reply.keep_open) {
            glfwSetWindowShouldClose(window_, GLFW_FALSE);
        }
        if (reply.close) {
            glfwSetWindowShouldClose(window_, GLFW_TRUE);
        }
        events_->cursors.apply(window_, requested_cursor());

        int width = 0, height = 0;
        glfwGetFramebufferSize(window_, &width, &height);
        glViewport(0, 0, width, height);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        glfwSwapBuffers(window_);

        if (glfwWindowShouldClose(window_)) {
            return;
        }
        wait = reply.repaint_after;
    }
}

}  // namespace tarmel::ui
