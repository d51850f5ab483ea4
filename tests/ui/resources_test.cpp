#include "ui/resources.h"
#include "ui/color.h"
#include "ui/cursors.h"
#include "ui/detail.h"
#include "ui/fonts.h"
#include "ui/ico.h"
#include "ui/images.h"
#include "ui/theme.h"
#include "ui_driver.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tarmel::ui {
namespace {

using testing::UiDriver;

std::vector<std::uint8_t> embedded(std::string_view name) {
    const auto r = resource(name);
    if (!r) {
        return {};
    }
    return {r->begin(), r->end()};
}

TEST(UiIcon, GeneratedIconHasOneEntryOf128PixelsAndDecodes) {
    const auto ico = embedded("images/icon.ico");
    ASSERT_GE(ico.size(), 22u);
    // One directory entry: 128 x 128, 32 bits per pixel, its DIB right behind the directory and
    // ending where the file ends.
    EXPECT_EQ(ico[4] | ico[5] << 8, 1);
    EXPECT_EQ(ico[6], 128);
    EXPECT_EQ(ico[7], 128);
    EXPECT_EQ(ico[12] | ico[13] << 8, 32);
    const auto dib_size =
        static_cast<std::size_t>(ico[14] | ico[15] << 8 | ico[16] << 16 | ico[17] << 24);
    EXPECT_EQ(ico[18] | ico[19] << 8 | ico[20] << 16 | ico[21] << 24, 22);
    EXPECT_EQ(ico.size(), 22 + dib_size);

    const auto image = decode_ico(ico);
    ASSERT_TRUE(image.has_value()) << image.error();
    EXPECT_EQ(image->width, 128);
    EXPECT_EQ(image->height, 128);
    ASSERT_EQ(image->pixels.size(), 128u * 128u * 4u);
    // Corners are transparent; the disc at the top centre is the brand red, upright (rows flipped).
    EXPECT_EQ(image->pixels[3], 0);
    const std::uint8_t* top = &image->pixels[(6 * 128 + 64) * 4];
    EXPECT_EQ(top[0], 164);
    EXPECT_EQ(top[1], 29);
    EXPECT_EQ(top[2], 33);
    EXPECT_EQ(top[3], 255);
}

std::vector<std::uint8_t> tiny_ico(int bpp, std::uint32_t offset_delta = 0, std::size_t cut = 0) {
    // 2 x 2 image; 24-bit rows padded to 8 bytes, mask rows 4 bytes.
    const int w = 2, h = 2;
    const std::size_t stride = bpp == 32 ? 8 : 8;
    const std::size_t xor_size = stride * h, and_size = 4 * h;
    const std::uint32_t dib_size = static_cast<std::uint32_t>(40 + xor_size + and_size);
    std::vector<std::uint8_t> b(22 + dib_size, 0);
    auto put16 = [&](std::size_t at, std::uint32_t v) {
        b[at] = v & 0xFF, b[at + 1] = (v >> 8) & 0xFF;
    };
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        put16(at, v & 0xFFFF), put16(at + 2, v >> 16);
    };
    put16(2, 1);
    put16(4, 1);
    b[6] = w, b[7] = h;
    put16(10, 1);
    put16(12, static_cast<std::uint32_t>(bpp));
    put32(14, dib_size);
    put32(18, 22 + offset_delta);
    put32(22, 40);
    put32(26, w);
    put32(30, h * 2);
    put16(34, 1);
    put16(36, static_cast<std::uint32_t>(bpp));
    // Bottom row first: bottom-left pixel blue (BGR order), others white.
    std::uint8_t* px = &b[22 + 40];
    for (std::size_t i = 0; i < xor_size; ++i) {
        px[i] = 0xFF;
    }
    px[0] = 0xFF, px[1] = 0, px[2] = 0;
    if (bpp == 32) {
        px[3] = 0x80;
    }
    // Mask: top-right pixel transparent (mask rows bottom-up too; bit 7 is x = 0).
    b[22 + 40 + xor_size + 4] = 0x40;
    b.resize(b.size() - cut);
    return b;
}

TEST(UiIcon, SmallDibsDecodeUprightWithTheirAlpha) {
    const auto i32 = decode_ico(tiny_ico(32));
    ASSERT_TRUE(i32.has_value()) << i32.error();
    const std::uint8_t bottom_left[4] = {0, 0, 255, 0x80};
    EXPECT_EQ(std::memcmp(&i32->pixels[(1 * 2 + 0) * 4], bottom_left, 4), 0);
    const auto i24 = decode_ico(tiny_ico(24));
    ASSERT_TRUE(i24.has_value()) << i24.error();
    EXPECT_EQ(i24->pixels[(0 * 2 + 1) * 4 + 3], 0) << "masked pixel";
    EXPECT_EQ(i24->pixels[(0 * 2 + 0) * 4 + 3], 255);
}

TEST(UiIcon, MalformedFilesGiveErrors) {
    std::vector<std::vector<std::uint8_t>> bad = {
        {},
        {0, 0, 2, 0, 1, 0},           // a cursor, not an icon
        {0, 0, 1, 0, 0, 0},           // no images
        {0, 0, 1, 0, 1, 0, 1, 2, 3},  // directory cut short
        tiny_ico(32, 1000),           // data outside the file
        tiny_ico(32, 0, 10),          // pixels cut short
        tiny_ico(24, 0, 4),           // mask cut short
        tiny_ico(8),                  // palette DIBs are not supported
    };
    auto huge = tiny_ico(32);
    huge[26] = 0xFF, huge[27] = 0xFF, huge[28] = 0xFF, huge[29] = 0x7F;  // absurd width
    bad.push_back(huge);
    for (std::size_t i = 0; i < bad.size(); ++i) {
        EXPECT_FALSE(decode_ico(bad[i]).has_value()) << i;
    }
}

// An icon whose one entry is a PNG of 8-bit grey pixels, its image data in stored deflate blocks.
// With `with_pixels` false the PNG holds only its header: a few bytes claiming any size. The image
// data chunk can claim `overclaim` bytes more than it holds; with no pixels, the PNG then ends
// with the length and type of a chunk claiming that much. With `cut` bytes cut, the PNG has no end
// chunk and loses that many bytes from the end of its last one.
std::vector<std::uint8_t> png_ico(std::uint32_t width, std::uint32_t height, bool with_pixels,
                                  std::uint32_t overclaim = 0, std::size_t cut = 0) {
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    auto be32 = [](std::vector<std::uint8_t>& to, std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            to.push_back(static_cast<std::uint8_t>(v >> shift));
        }
    };
    auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data,
                     std::uint32_t claimed_more = 0) {
        be32(png, static_cast<std::uint32_t>(data.size()) + claimed_more);
        const std::size_t from = png.size();
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), data.begin(), data.end());
        std::uint32_t crc = 0xFFFFFFFFu;
        for (std::size_t i = from; i < png.size(); ++i) {
            crc ^= png[i];
            for (int k = 0; k < 8; ++k) {
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
            }
        }
        be32(png, ~crc);
    };
    std::vector<std::uint8_t> header;
    be32(header, width);
    be32(header, height);
    header.insert(header.end(), {8, 0, 0, 0, 0});
    chunk("IHDR", header);
    if (with_pixels) {
        // Each row: filter byte 0, then mid-grey pixels.
        std::vector<std::uint8_t> raw;
        for (std::uint32_t y = 0; y < height; ++y) {
            raw.push_back(0);
            raw.insert(raw.end(), width, 0x80);
        }
        std::vector<std::uint8_t> zlib = {0x78, 0x01};
        for (std::size_t at = 0; at < raw.size(); at += 0xFFFF) {
            const auto n =
                static_cast<std::uint16_t>(std::min<std::size_t>(0xFFFF, raw.size() - at));
            zlib.push_back(at + n == raw.size() ? 1 : 0);
            zlib.insert(zlib.end(),
                        {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                         static_cast<std::uint8_t>(~n), static_cast<std::uint8_t>(~n >> 8)});
            zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                        raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        }
        std::uint32_t a = 1, b = 0;
        for (const std::uint8_t byte : raw) {
            a = (a + byte) % 65521, b = (b + a) % 65521;
        }
        be32(zlib, (b << 16) | a);
        chunk("IDAT", zlib, overclaim);
    }
    if (!with_pixels && overclaim > 0) {
        be32(png, overclaim);
        png.insert(png.end(), {'I', 'D', 'A', 'T'});
    } else if (cut > 0) {
        png.resize(png.size() - cut);
    } else {
        chunk("IEND", {});
    }

    std::vector<std::uint8_t> ico = {0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 32, 0};
    const auto size = static_cast<std::uint32_t>(png.size());
    ico.insert(ico.end(), {static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
                           static_cast<std::uint8_t>(size >> 16),
                           static_cast<std::uint8_t>(size >> 24), 22, 0, 0, 0});
    ico.insert(ico.end(), png.begin(), png.end());
    return ico;
}

// The PNG decoder sets aside room for what a PNG declares before reading it: every pixel of its
// sides, every byte of a chunk's length. So a PNG entry is held to the largest side of a bitmap
// entry, and a chunk claiming more than the entry holds is refused before decoding starts (the
// decoder's own refusal would come only after it had set the room aside).
TEST(UiIcon, PngEntriesDeclareNoMoreThanABitmapMayHoldAndTheyCarry) {
    struct Case {
        std::uint32_t width, height;
        bool with_pixels;
        std::uint32_t overclaim;
        std::size_t cut;
        const char* refusal;  // none: it decodes
    };
    const char* const too_big = "ICO image: bad PNG dimensions";
    const char* const overrun = "ICO image: PNG chunk runs past the data";
    // Past the end the decoder reads zeros: a chunk of an unknown type, which its reason names by
    // those zeros, so that the reason reads as empty.
    const char* const unreadable = "image: not a readable image";
    // clang-format off
    const Case cases[] = {
        {16, 16, true, 0, 0, nullptr},
        {1024, 3, true, 0, 0, nullptr},
        {1025, 1, true, 0, 0, too_big},
        {1, 1025, true, 0, 0, too_big},
        {16384, 32768, false, 0, 0, too_big},     // 2 GiB of pixels from 57 bytes
        {0x7FFFFFFF, 1, false, 0, 0, too_big},
        {16, 16, true, 17, 0, overrun},           // one byte past its CRC and the end chunk
        {16, 16, true, 0x7FFF0000, 0, overrun},   // 2 GiB of image data from a 360-byte file
        {8, 8, false, 0x76000000, 0, overrun},    // the same from the last 8 bytes
        {16, 16, true, 0, 2, unreadable},         // cut inside the image data's CRC, no end chunk
    };
    // clang-format on
    for (const Case& c : cases) {
        const auto image =
            decode_ico(png_ico(c.width, c.height, c.with_pixels, c.overclaim, c.cut));
        const std::string name = std::to_string(c.width) + " x " + std::to_string(c.height) +
                                 " claiming " + std::to_string(c.overclaim) + " more, cut by " +
                                 std::to_string(c.cut);
        if (c.refusal != nullptr) {
            ASSERT_FALSE(image.has_value()) << name;
            EXPECT_EQ(image.error(), c.refusal) << name;
            continue;
        }
        ASSERT_TRUE(image.has_value()) << name << ": " << image.error();
        EXPECT_EQ(image->width, static_cast<int>(c.width));
        EXPECT_EQ(image->height, static_cast<int>(c.height));
        ASSERT_EQ(image->pixels.size(), std::size_t{c.width} * c.height * 4);
        EXPECT_EQ(image->pixels[0], 0x80);
        EXPECT_EQ(image->pixels.back(), 0xFF);
    }
}

// An 8x8 paletted PNG whose image data does not inflate: stb_image refuses it without naming a
// reason. Its reason is kept per thread, so only a thread that has seen no failure before shows
// that; the refusal must still come back as an error.
TEST(UiImages, ARefusalWithoutAReasonIsAnError) {
    const std::vector<std::uint8_t> png = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x08, 0x08, 0x03, 0x00, 0x00,
        0x00, 0xf3, 0xd1, 0x4e, 0xb9, 0x00, 0x00, 0x00, 0x18, 0x50, 0x4c, 0x54, 0x45, 0xff,
        0x00, 0x00, 0xda, 0x00, 0x24, 0xb6, 0x00, 0x48, 0x91, 0x00, 0x6d, 0x6d, 0x00, 0x91,
        0x48, 0x00, 0xb6, 0x24, 0x00, 0xda, 0x00, 0x00, 0xff, 0xee, 0x65, 0x55, 0x79, 0x00,
        0x00, 0x00, 0x20, 0x49, 0x44, 0x41, 0x54, 0x08, 0xd7, 0x36, 0xc1, 0xb7, 0x01, 0x00,
        0x30, 0x08, 0xc0, 0x30, 0x13, 0xda, 0xff, 0x1f, 0xb3, 0x38, 0x12, 0x7c, 0x21, 0x9e,
        0x48, 0x51, 0xa2, 0xc5, 0x88, 0xd5, 0x01, 0x13, 0xf8, 0x00, 0x00, 0x00, 0x00, 0x1f,
        0x79, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    std::optional<std::expected<RgbaImage, std::string>> decoded;
    std::thread([&] { decoded = decode_png(png); }).join();
    ASSERT_TRUE(decoded.has_value());
    ASSERT_FALSE(decoded->has_value());
    EXPECT_TRUE(decoded->error().starts_with("image: ")) << decoded->error();
    EXPECT_GT(decoded->error().size(), std::string_view("image: ").size());
}

TEST(UiIcon, MutatedIconsNeverReadOutsideTheBuffer) {
    // Deterministic byte flips and cuts across the directory and DIB header; under the sanitizers
    // this catches any read past the data. A decode that succeeds must be self-consistent.
    const auto original = embedded("images/icon.ico");
    ASSERT_FALSE(original.empty());
    std::uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < 3000; ++i) {
        std::vector<std::uint8_t> bytes = original;
        const int flips = 1 + static_cast<int>(next() % 4);
        for (int f = 0; f < flips; ++f) {
            bytes[next() % 64] = static_cast<std::uint8_t>(next() >> 24);
        }
        if (i % 3 == 0) {
            bytes.resize(next() % bytes.size());
        }
        const auto image = decode_ico(bytes);
        if (image) {
            EXPECT_EQ(image->pixels.size(), static_cast<std::size_t>(image->width) *
                                                static_cast<std::size_t>(image->height) * 4u);
        }
    }
}

TEST(UiImages, EmbeddedPicturesHaveTheirSizesAndFormats) {
    struct Case {
        const char* uri;
        int width, height;
        int png_colour_type;
    };
    const Case cases[] = {
        {"bytes://images/logo_transp.png", 1299, 1299, 3},
        {"bytes://images/footer_graph.png", 764, 159, 6},
        {"bytes://images/tick.png", 64, 64, 6},
        {"bytes://images/cross.png", 64, 64, 6},
        {"bytes://images/warning.png", 64, 64, 6},
    };
    for (const Case& c : cases) {
        const auto bytes = embedded(std::string_view(c.uri).substr(8));
        ASSERT_GT(bytes.size(), 33u) << c.uri;
        EXPECT_EQ(bytes[25], c.png_colour_type) << c.uri;
        const auto image = decode_embedded(c.uri);
        ASSERT_TRUE(image.has_value()) << c.uri;
        EXPECT_EQ(image->width, c.width) << c.uri;
        EXPECT_EQ(image->height, c.height) << c.uri;
    }
    EXPECT_FALSE(decode_embedded("bytes://images/none.png").has_value());
    EXPECT_FALSE(decode_embedded("file:///etc/passwd").has_value());
    EXPECT_FALSE(decode_png(std::vector<std::uint8_t>{1, 2, 3}).has_value());
}

TEST(UiImages, FitKeepsTheAspectRatio) {
    EXPECT_EQ(fit_size({764, 159}, {1200, 300}).x, 1200.0f);
    EXPECT_NEAR(fit_size({764, 159}, {1200, 300}).y, 1200.0f * 159 / 764, 1e-3);
    EXPECT_EQ(fit_size({764, 159}, {764, 100}).y, 100.0f);
    EXPECT_EQ(fit_size({0, 159}, {764, 100}).x, 0.0f);
}

TEST(UiFonts, EveryGlyphOfTheProgramsTextsIsInEverySize) {
    UiDriver ui;
    ImGui::SetCurrentContext(ui.context());
    // All non-ASCII characters the program's texts use, plus the two icon-font code points.
    // clang-format off
    const std::string texts =
        "±²µ·¹×Σλμ–—…⁰⁴⁶⁻→↔−√∞≠≤≥⌘⏴⏵⏸⏹⏺▶☀⚠❔❕⟳"
        "？"
        "\uFFFD"
        "🌐"
        "🌙"
        "👁"
        "📌"
        "📞"
        "📧"
        "🔵"
        "🕑"
        "🗁"
        "🗑" +
        utf8(kIconNetwork) + utf8(kIconVideo);
    // clang-format on
    const std::string mapped = map_glyphs(texts);
    for (float size : kFontSizes) {
        ImFont* f = detail::imgui_font({.size = size});
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->FontSize, size);
        for (const char* p = mapped.c_str(); *p != 0;) {
            unsigned int c = 0;
            p += ImTextCharFromUtf8(&c, p, nullptr);
            EXPECT_NE(f->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr)
                << "U+" << std::hex << c << " size " << size;
        }
    }
    // Names that are not UTF-8 show U+FFFD; ImGui draws it for any character it lacks as well.
    EXPECT_EQ(detail::imgui_font({})->FallbackChar, 0xFFFD);
    EXPECT_STREQ(ImGui::GetIO().Fonts->Fonts[0]->ConfigData->Name, "inter_font 14");
    EXPECT_EQ(detail::imgui_font({15, FontStyle::Bold})->FontSize, 15.0f);
    EXPECT_NE(detail::imgui_font({15, FontStyle::Bold}), detail::imgui_font({15}));
    EXPECT_EQ(detail::imgui_font({24, FontStyle::Bold}), detail::imgui_font({24}))
        << "sizes without a bold face fall back to regular";
}

TEST(UiFonts, EveryFaceIsReadFromTheEmbeddedBytesWithoutACopy) {
    std::vector<std::span<const std::uint8_t>> files;
    for (const char* name :
         {"fonts/Inter-Regular.otf", "fonts/Inter-Bold.otf", "fonts/Inter-Italic.otf",
          "fonts/Symbola.ttf", "fonts/DroidSansFallbackFull.ttf"}) {
        const auto r = resource(name);
        ASSERT_TRUE(r.has_value()) << name;
        files.push_back(*r);
    }
    ImFontAtlas atlas;
    ASSERT_TRUE(build_fonts(atlas).has_value());
    int embedded_faces = 0;
    for (const ImFontConfig& cfg : atlas.ConfigData) {
        const auto* data = static_cast<const std::uint8_t*>(cfg.FontData);
        const bool in_binary = std::ranges::any_of(files, [&](std::span<const std::uint8_t> f) {
            return data == f.data() && static_cast<std::size_t>(cfg.FontDataSize) == f.size();
        });
        // ImGui's own monospace face is the one it unpacks and owns.
        if (std::string_view(cfg.Name).starts_with("ProggyClean")) {
            continue;
        }
        ++embedded_faces;
        EXPECT_TRUE(in_binary) << cfg.Name;
        EXPECT_FALSE(cfg.FontDataOwnedByAtlas) << cfg.Name << ": the atlas would free the binary";
    }
    EXPECT_EQ(embedded_faces, atlas.ConfigData.Size - 1);
}

TEST(UiFonts, PixelsGoOnceARendererHoldsThemAndTextStillDraws) {
    ImFontAtlas atlas;
    ASSERT_TRUE(build_fonts(atlas).has_value());
    unsigned char* rgba = nullptr;
    int w = 0, h = 0;
    atlas.GetTexDataAsRGBA32(&rgba, &w, &h);
    release_atlas_pixels(atlas);
    EXPECT_NE(atlas.TexPixelsAlpha8, nullptr) << "no texture yet: the pixels stay";
    EXPECT_NE(atlas.TexPixelsRGBA32, nullptr);

    atlas.SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(7)));
    release_atlas_pixels(atlas);
    EXPECT_EQ(atlas.TexPixelsAlpha8, nullptr);
    EXPECT_EQ(atlas.TexPixelsRGBA32, nullptr);

    // Frames draw text of every face with the atlas as it is; none of them builds it again.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGuiContext* context = ImGui::CreateContext(&atlas);
    ImGui::SetCurrentContext(context);
    ImGui::GetIO().DisplaySize = {400, 300};
    ImGui::GetIO().IniFilename = nullptr;
    for (int frame = 0; frame < 2; ++frame) {
        ImGui::NewFrame();
        ImGui::Begin("text");
        for (FontStyle style :
             {FontStyle::Regular, FontStyle::Bold, FontStyle::Italic, FontStyle::Mono}) {
            ImGui::PushFont(detail::imgui_font({15, style}));
            ImGui::TextUnformatted(map_glyphs("Trace 1 \u2192 \U0001F4CC").c_str());
            ImGui::PopFont();
        }
        ImGui::End();
        ImGui::Render();
    }
    const ImDrawData* drawn = ImGui::GetDrawData();
    ASSERT_NE(drawn, nullptr);
    EXPECT_GT(drawn->TotalVtxCount, 0);
    ImGui::DestroyContext(context);
    ImGui::SetCurrentContext(previous);
    EXPECT_EQ(atlas.TexPixelsAlpha8, nullptr);
    EXPECT_EQ(atlas.TexPixelsRGBA32, nullptr);
    EXPECT_TRUE(atlas.IsBuilt());
    EXPECT_NE(atlas.Fonts[0]->FindGlyphNoFallback(static_cast<ImWchar>(0xE000)), nullptr);
}

TEST(UiFonts, MapGlyphsRewritesOnlyKnownSupplementaryCharacters) {
    EXPECT_EQ(map_glyphs("📌 Main Panel"), utf8(0xE000) + " Main Panel");
    EXPECT_EQ(map_glyphs("❔ About"), "❔ About");
    EXPECT_EQ(map_glyphs("😀"), "😀");
    EXPECT_EQ(map_glyphs(std::string("\xF0\x9F", 2)), std::string("\xF0\x9F", 2))
        << "cut sequence passes";
    EXPECT_EQ(map_glyphs("  🔵"), "  " + utf8(0xE004));
}

TEST(UiTheme, LightVisualsAndExactRestore) {
    UiDriver ui;
    ImGui::SetCurrentContext(ui.context());
    const ImGuiStyle dark_style = ImGui::GetStyle();
    const Visuals dark = visuals();
    EXPECT_EQ(dark.selection_bg, rgb(115, 20, 23));
    EXPECT_EQ(dark.link, rgb(115, 20, 23));

    set_theme(Theme::Light);
    const Visuals& light = visuals();
    EXPECT_EQ(light.selection_bg, rgb(164, 29, 33));
    EXPECT_EQ(light.link, rgb(164, 29, 33));
    EXPECT_EQ(light.selection_stroke, rgb(221, 221, 221));
    EXPECT_EQ(light.selection_stroke_width, 10.0f);
    EXPECT_EQ(light.panel_fill, rgb(221, 221, 221));
    EXPECT_EQ(light.extreme_bg, rgb(206, 206, 206));
    EXPECT_NE(std::memcmp(ImGui::GetStyle().Colors, dark_style.Colors, sizeof dark_style.Colors),
              0);

    set_theme(Theme::Dark);
    EXPECT_EQ(visuals(), dark);
    EXPECT_EQ(std::memcmp(&ImGui::GetStyle(), &dark_style, sizeof dark_style), 0);
}

// The update notice and the dialogs lie over the logo and the plots, which must not show through.
TEST(UiTheme, FloatingWindowsAreOpaqueInBothThemes) {
    UiDriver ui;
    ImGui::SetCurrentContext(ui.context());
    for (const Theme theme : {Theme::Dark, Theme::Light}) {
        set_theme(theme);
        const char* name = theme == Theme::Dark ? "dark" : "light";
        EXPECT_EQ(visuals().window_fill.a, 255) << name;
        EXPECT_EQ(ImGui::GetStyle().Colors[ImGuiCol_WindowBg].w, 1.0f) << name;
    }
    set_theme(Theme::Dark);
}

// Grey level of an sRGB colour, the channels weighted as the eye weighs them.
float grey_level(const ImVec4& c) {
    return 255.0f * (0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z);
}

// `top` with its alpha laid over an opaque `bottom`.
ImVec4 over(const ImVec4& top, const ImVec4& bottom) {
    const float a = top.w;
    return {top.x * a + bottom.x * (1 - a), top.y * a + bottom.y * (1 - a),
            top.z * a + bottom.z * (1 - a), 1.0f};
}

TEST(UiTheme, FieldsStandOutOnBothRowsOfAStripedGrid) {
    constexpr float kFieldContrast = 12.0f;  // grey levels between a field and its row
    constexpr float kStripeContrast = 8.0f;  // and between the two rows, so stripes still show
    UiDriver ui;
    ImGui::SetCurrentContext(ui.context());
    for (const Theme theme : {Theme::Dark, Theme::Light}) {
        set_theme(theme);
        const ImGuiStyle& style = ImGui::GetStyle();
        ImVec4 panel = visuals().panel_fill.to_vec4();
        panel.w = 1.0f;
        const ImVec4 rows[] = {over(style.Colors[ImGuiCol_TableRowBg], panel),
                               over(style.Colors[ImGuiCol_TableRowBgAlt], panel)};
        for (int row = 0; row < 2; ++row) {
            const ImVec4 field = over(style.Colors[ImGuiCol_FrameBg], rows[row]);
            EXPECT_GE(std::abs(grey_level(field) - grey_level(rows[row])), kFieldContrast)
                << (theme == Theme::Dark ? "dark" : "light") << " theme, row " << row;
        }
        EXPECT_GE(std::abs(grey_level(rows[1]) - grey_level(rows[0])), kStripeContrast)
            << (theme == Theme::Dark ? "dark" : "light");
    }
    set_theme(Theme::Dark);
}

TEST(UiCursorImages, OurShapesAreDrawnOthersAreLeftToTheBackend) {
    for (const Cursor c : {Cursor::Help, Cursor::Busy, Cursor::Progress}) {
        const CursorImage ci = cursor_image(c);
        ASSERT_EQ(ci.image.width, 32);
        ASSERT_EQ(ci.image.pixels.size(), 32u * 32u * 4u);
        int black = 0, white = 0;
        for (std::size_t i = 0; i < ci.image.pixels.size(); i += 4) {
            if (ci.image.pixels[i + 3] != 255) {
                continue;
            }
            if (ci.image.pixels[i] < 40) {
                ++black;
            } else if (ci.image.pixels[i] > 215) {
                ++white;
            }
        }
        EXPECT_GT(black, 20) << static_cast<int>(c);
        EXPECT_GT(white, 20) << static_cast<int>(c) << ": outlined, visible on dark and light";
        EXPECT_GE(ci.hot_x, 0);
        EXPECT_LT(ci.hot_x, 32);
    }
    // The arrow's tip is the hot spot of the help pointer.
    const CursorImage help = cursor_image(Cursor::Help);
    EXPECT_GT(help.image.pixels[(2 * 32 + 2) * 4 + 3], 0);
    EXPECT_TRUE(cursor_image(Cursor::Default).image.pixels.empty());
    EXPECT_TRUE(cursor_image(Cursor::Hand).image.pixels.empty());
}

TEST(UiColors, BrightenedStatusColoursAndLinearMultiply) {
    const std::pair<Color, Color> cases[] = {
        {rgb(96, 96, 96), rgb(133, 133, 133)},
        {rgb(255, 0, 0), rgb(255, 0, 0)},
        {rgb(26, 147, 111), rgb(39, 201, 153)},
        {rgb(255, 120, 90), rgb(255, 165, 125)},
    };
    for (const auto& [base, bright] : cases) {
        EXPECT_EQ(base.brightened(), bright);
    }
    const Color shade = rgb(239, 121, 138).linear_multiply(0.1f);
    EXPECT_EQ(shade.a, 26);
    EXPECT_EQ(rgb(1, 2, 3).linear_multiply(0.0f).a, 0);
    EXPECT_EQ(rgb(10, 20, 30).linear_multiply(1.0f), rgb(10, 20, 30));
}

}  // namespace
}  // namespace tarmel::ui
