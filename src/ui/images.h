#pragma once

// Embedded images addressed by their "bytes://images/…" names, decoded once and kept as
// textures of the current ImGui context. A headless context (tests) gets placeholder textures of
// the right size; a window shell installs `opengl_texture_backend()`.

#include "ui/ico.h"
#include "ui/widgets.h"

#include <imgui.h>

#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace tarmel::ui {

inline constexpr std::string_view kImageScheme = "bytes://";

struct Texture {
    ImTextureID id = nullptr;
    int width = 0;
    int height = 0;
};

class TextureBackend {
  public:
    virtual ~TextureBackend() = default;
    virtual ImTextureID create(const RgbaImage& image) = 0;
    virtual void destroy(ImTextureID id) = 0;
};

// Uploads RGBA textures with OpenGL (needs a current GL context).
std::unique_ptr<TextureBackend> opengl_texture_backend();

// Sets the backend of the current context (default: placeholders). Drops textures made before.
void set_texture_backend(std::unique_ptr<TextureBackend> backend);

// Makes the embedded images loadable in this context; cheap after the first call.
void install_image_loaders();

// The texture of an embedded image, e.g. "bytes://images/logo_transp.png".
std::expected<Texture, std::string> texture(std::string_view uri);

// Decodes an embedded image without making a texture (the window icon, tests).
std::expected<RgbaImage, std::string> decode_embedded(std::string_view uri);

// `image` scaled to fit into `area` with its aspect ratio kept.
ImVec2 fit_size(ImVec2 image, ImVec2 area);

// Draws an embedded image at `size` (0: its own size) with rounded corners. An image that cannot
// be loaded shows as an empty frame of that size, and the error is logged once.
Response image(std::string_view uri, ImVec2 size = {0, 0}, float rounding = 0);

// Frees the textures of `context` (called when a context ends).
void release_images(ImGuiContext* context);

}  // namespace tarmel::ui
