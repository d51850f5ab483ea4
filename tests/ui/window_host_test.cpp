// The window host in a real window (the test runs under Xvfb): what it does with the font atlas
// once the renderer has it.

#include "ui/window_host.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <array>
#include <cstdint>
#include <vector>

#include "ui/fonts.h"

namespace tarmel::ui {
namespace {

// What the window's font texture holds and how a shader reads it.
struct FontTexture {
    GLint internal_format = 0;
    std::array<GLint, 4> swizzle{};
    std::vector<std::uint8_t> red;
};

FontTexture read_font_texture(const ImFontAtlas& atlas, int width, int height) {
    FontTexture t;
    t.red.resize(static_cast<std::size_t>(width) * height);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<std::intptr_t>(atlas.TexID)));
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &t.internal_format);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, t.swizzle.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, t.red.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    return t;
}

TEST(WindowHostFonts, TheTextureHoldsTheCoverageInOneChannelAndTheAtlasDropsItsPixels) {
    auto host = WindowHost::open({.title = "window host test"});
    ASSERT_TRUE(host.has_value()) << host.error();
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    ASSERT_TRUE(build_fonts(atlas).has_value());
    const int width = atlas.TexWidth, height = atlas.TexHeight;
    const std::vector<std::uint8_t> coverage(
        atlas.TexPixelsAlpha8, atlas.TexPixelsAlpha8 + static_cast<std::size_t>(width) * height);

    bool pixels_after_upload = true;
    bool pixels_in_last_frame = true;
    FontTexture texture;
    (*host)->run([&](const HostFrame& frame) {
        if (frame.number == 0) {
            pixels_after_upload =
                atlas.TexPixelsAlpha8 != nullptr || atlas.TexPixelsRGBA32 != nullptr;
            texture = read_font_texture(atlas, width, height);
        }
        ImGui::TextUnformatted(map_glyphs("Trace 1 \U0001F4CC").c_str());
        if (frame.number < 2) {
            return HostReply{};
        }
        pixels_in_last_frame = atlas.TexPixelsAlpha8 != nullptr || atlas.TexPixelsRGBA32 != nullptr;
        return HostReply{.close = true};
    });

    EXPECT_FALSE(pixels_after_upload) << "the atlas keeps its pixels after the upload";
    EXPECT_FALSE(pixels_in_last_frame) << "the atlas was built again";
    EXPECT_EQ(texture.internal_format, GL_R8) << "one channel, not four";
    // Sampled, every texel is white with the coverage as alpha, as the RGBA upload of ImGui's
    // backend gives it.
    EXPECT_EQ(texture.swizzle, (std::array<GLint, 4>{GL_ONE, GL_ONE, GL_ONE, GL_RED}));
    EXPECT_TRUE(texture.red == coverage) << "the texture lost glyph pixels";
}

}  // namespace
}  // namespace tarmel::ui
