/*
 * Keeps one set of textures per ImGui context, together with the backend that makes and destroys
 * them. Drawing an image looks its address up in the cache, and on a miss decodes the embedded
 * bytes, hands the pixels to the backend and stores the result. The backend has to be set before
 * the first draw if real textures are wanted, since setting it drops what was made earlier. A
 * context's textures have to be released while the backend can still destroy them, which for
 * OpenGL means with its GL context current.
 */
#include "ui/images.h"

#include "platform/log.h"
#include "ui/detail.h"
#include "ui/resources.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>

namespace tarmel::ui {
namespace {

class PlaceholderBackend final : public TextureBackend {
  public:
    ImTextureID create(const RgbaImage&) override {
        // Counts up before use, so the first id is 0x1001 and no two textures of one backend share
        // an id.
        return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(++next_));
    }
    void destroy(ImTextureID) override {}

  private:
    std::intptr_t next_ = 0x1000;
};

class OpenGlBackend final : public TextureBackend {
  public:
    ImTextureID create(const RgbaImage& image) override {
        GLuint tex = 0;
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        // The GL default for shrinking samples mipmaps; none are uploaded here, so without this
        // filter the texture would be incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, image.pixels.data());
        return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(tex));
    }
    void destroy(ImTextureID id) override {
        const auto tex = static_cast<GLuint>(reinterpret_cast<std::intptr_t>(id));
        glDeleteTextures(1, &tex);
    }
};

struct Images {
    std::unique_ptr<TextureBackend> backend = std::make_unique<PlaceholderBackend>();
    std::map<std::string, Texture, std::less<>> textures;
    std::set<std::string, std::less<>> failed;  // logged once each
};

// Entries appear on first access through `images()`, with the placeholder backend until another is
// set.
std::map<ImGuiContext*, Images>& all_images() {
    static std::map<ImGuiContext*, Images> m;
    return m;
}

Images& images() {
    return all_images()[ImGui::GetCurrentContext()];
}

// Has to run while `im.backend` is still the one that made the ids. Forgetting the failures lets
// their errors be logged again.
void clear(Images& im) {
    for (auto& [name, tex] : im.textures) {
        im.backend->destroy(tex.id);
    }
    im.textures.clear();
    im.failed.clear();
}

}  // namespace

std::unique_ptr<TextureBackend> opengl_texture_backend() {
    return std::make_unique<OpenGlBackend>();
}

void set_texture_backend(std::unique_ptr<TextureBackend> backend) {
    Images& im = images();
    clear(im);
    im.backend = backend ? std::move(backend) : std::make_unique<PlaceholderBackend>();
}

void install_image_loaders() {
    (void)images();
}

std::expected<RgbaImage, std::string> decode_embedded(std::string_view uri) {
    if (!uri.starts_with(kImageScheme)) {
        return std::unexpected("image: not an embedded address: " + std::string(uri));
    }
    const auto bytes = resource(uri.substr(kImageScheme.size()));
    if (!bytes) {
        return std::unexpected("image: nothing embedded as " + std::string(uri));
    }
    if (uri.ends_with(".ico")) {
        return decode_ico(*bytes);
    }
    return decode_png(*bytes);
}

std::expected<Texture, std::string> texture(std::string_view uri) {
    Images& im = images();
    if (const auto it = im.textures.find(uri); it != im.textures.end()) {
        return it->second;
    }
    auto decoded = decode_embedded(uri);
    // A failure is not cached, so a bad address is looked up and decoded again on each call;
    // `image` only keeps it from being logged again.
    if (!decoded) {
        return std::unexpected(decoded.error());
    }
    Texture t{im.backend->create(*decoded), decoded->width, decoded->height};
    im.textures.emplace(std::string(uri), t);
    return t;
}

ImVec2 fit_size(ImVec2 image, ImVec2 area) {
    if (image.x <= 0 || image.y <= 0 || area.x <= 0 || area.y <= 0) {
        return {0, 0};
    }
    // The smaller ratio wins, so both sides fit: 200 x 100 in 100 x 100 gives 0.5 and 100 x 50.
    // Small images are enlarged too.
    const float scale = std::min(area.x / image.x, area.y / image.y);
    return {image.x * scale, image.y * scale};
}

Response image(std::string_view uri, ImVec2 size, float rounding) {
    const auto tex = texture(uri);
    if (!tex) {
        Images& im = images();
        if (im.failed.insert(std::string(uri)).second) {
            TLOG_ERROR("Tarmel", "{}", tex.error());
        }
    }
    const ImVec2 natural =
        tex ? ImVec2(static_cast<float>(tex->width), static_cast<float>(tex->height)) : size;
    // Each side falls back on its own: a size of {64, 0} for a 128 x 128 image draws 64 x 128.
    const ImVec2 shown(size.x > 0 ? size.x : natural.x, size.y > 0 ? size.y : natural.y);
    const ImVec2 pos = detail::place(shown);
    const ImRect bb(pos, ImVec2(pos.x + shown.x, pos.y + shown.y));
    ImGui::ItemSize(shown);
    ImGui::ItemAdd(bb, 0);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (tex) {
        dl->AddImageRounded(tex->id, bb.Min, bb.Max, ImVec2(0, 0), ImVec2(1, 1),
                            ImGui::GetColorU32(ImVec4(1, 1, 1, 1)), rounding);
    } else {
        dl->AddRect(bb.Min, bb.Max, ImGui::GetColorU32(ImGuiCol_Border), rounding);
    }
    const bool enabled = detail::current_enabled();
    detail::record("image", uri, bb.Min, bb.Max, enabled);
    Response r;
    // `record` has just worked out the hover for this rectangle, so this must come after it. The
    // item has no ImGui id, hence the click test by hand.
    r.hovered = detail::state().last.hovered;
    r.clicked = enabled && r.hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left);
    return r;
}

void release_images(ImGuiContext* context) {
    auto& all = all_images();
    const auto it = all.find(context);
    if (it == all.end()) {
        return;
    }
    clear(it->second);
    all.erase(it);
}

}  // namespace tarmel::ui
