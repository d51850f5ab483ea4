#include "ui/fonts.h"

#include "platform/fatal.h"
#include "ui/detail.h"
#include "ui/resources.h"

#include <stb_truetype.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace tarmel::ui {
namespace {

// Characters above U+FFFF the program shows, and their private-use stand-ins (U+E000 + index).
constexpr std::array<char32_t, 10> kSupplementary = {0x1F4CC, 0x1F551, 0x1F5C1, 0x1F319, 0x1F535,
                                                     0x1F441, 0x1F5D1, 0x1F310, 0x1F4DE, 0x1F4E7};
constexpr char32_t kPrivateBase = 0xE000;
// Symbola draws the large blue circle hatched (heraldic blue); the status dot needs a solid disc
// that takes the label's colour, so we draw that one ourselves.
constexpr char32_t kLargeCircle = 0x1F535;

// Glyph ranges must outlive the atlas build, hence static storage.
const ImWchar kTextRanges[] = {0x0020, 0x017F, 0x0370, 0x03FF, 0x2000, 0x209F,
                               0x20AC, 0x20AC, 0x2190, 0x22FF, 0};
// U+FFFD stands for each byte of a file name that is not UTF-8; with it in the atlas, ImGui also
// draws it for any character the fonts lack.
const ImWchar kSymbolRanges[] = {0x2190, 0x27FF, 0xFFFD, 0xFFFD, 0};
// Pairs are inclusive and a zero ends the list, so a pair of equal values loads a single
// character.
const ImWchar kFullwidthRanges[] = {0xFF1F, 0xFF1F, 0};

// The faces of one atlas, by pixel size within each style. The atlas owns the fonts, so these
// pointers last only until it is cleared.
struct FontTable {
    std::map<float, ImFont*> regular, bold, italic, mono;

    const std::map<float, ImFont*>& faces(FontStyle style) const {
        switch (style) {
            case FontStyle::Regular:
                return regular;
            case FontStyle::Bold:
                return bold;
            case FontStyle::Italic:
                return italic;
            case FontStyle::Mono:
                return mono;
        }
        // Reached only with a value outside the enumerators, such as one made by a cast.
        fatal("Unexpected index");
    }
};
// Keyed by address, so contexts with their own atlases get their own faces and contexts that share
// an atlas share them.
std::map<const ImFontAtlas*, FontTable>& tables() {
    static std::map<const ImFontAtlas*, FontTable> t;
    return t;
}

// A missing resource gives an empty span, which `build_fonts` turns into its error.
std::span<const std::uint8_t> font_bytes(std::string_view name) {
    const auto r = resource(name);
    return r ? *r : std::span<const std::uint8_t>{};
}

// With `merge` set, ImGui adds the glyphs to the font added last instead of starting a new one, so
// a merged face must directly follow the face it completes. `ranges` is kept as a pointer until
// the build.
ImFont* add_face(ImFontAtlas& atlas, std::span<const std::uint8_t> data, float size,
                 const ImWchar* ranges, bool merge, const char* name) {
    ImFontConfig cfg;
    // ImGui copies the bytes of every face it does not own, once per size (tens of megabytes for
    // the symbol and fallback faces). Claiming them skips that copy; the stored configuration
    // then hands them back, so the atlas never frees the binary's read-only data.
    cfg.FontDataOwnedByAtlas = true;
    cfg.MergeMode = merge;
    cfg.OversampleH = 2;
    cfg.OversampleV = 1;
    std::snprintf(cfg.Name, sizeof cfg.Name, "%s %.0f", name, size);
    ImFont* font = atlas.AddFontFromMemoryTTF(const_cast<std::uint8_t*>(data.data()),
                                              static_cast<int>(data.size()), size, &cfg, ranges);
    // AddFont stores a copy of the configuration at the end of the list; changing `cfg` itself
    // would no longer have an effect.
    atlas.ConfigData.back().FontDataOwnedByAtlas = false;
    return font;
}

// A glyph we draw into the atlas after it is built.
struct PendingGlyph {
    // Only an index, because the rectangle gets its place in the texture during the build.
    int rect = 0;
    // `dst` is the rectangle's top-left pixel and `stride` the width of the whole atlas in bytes.
    std::function<void(std::uint8_t* dst, int stride)> draw;
};

// The ascent ImGui's stb_truetype builder gives a font of `size` pixels.
float baked_ascent(const stbtt_fontinfo& info, float size) {
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    const float scale = stbtt_ScaleForPixelHeight(&info, size);
    return std::floor(ascent * scale + (ascent > 0 ? 1.0f : -1.0f));
}

void add_symbol_glyph(ImFontAtlas& atlas, ImFont* font, float size, float ascent,
                      const stbtt_fontinfo& symbols, char32_t source, ImWchar target,
                      std::vector<PendingGlyph>& pending) {
    const int glyph = stbtt_FindGlyphIndex(&symbols, static_cast<int>(source));
    // Index 0 means the font lacks the character. No rectangle is reserved then, and ImGui draws
    // its fallback glyph.
    if (glyph == 0) {
        return;
    }
    const float scale = stbtt_ScaleForPixelHeight(&symbols, size);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0, advance = 0, lsb = 0;
    stbtt_GetGlyphBitmapBox(&symbols, glyph, scale, scale, &x0, &y0, &x1, &y1);
    stbtt_GetGlyphHMetrics(&symbols, glyph, &advance, &lsb);
    // A blank glyph has an empty box, but the rectangle needs at least one pixel each way.
    const int w = std::max(x1 - x0, 1), h = std::max(y1 - y0, 1);
    // The box is measured from the baseline with y pointing down, while ImGui wants the offset
    // from the top of the line: with an ascent of 14 and a y0 of -11, the glyph starts 3 pixels
    // down.
    const int rect = atlas.AddCustomRectFontGlyph(
        font, target, w, h, std::round(advance * scale),
        ImVec2(static_cast<float>(x0), ascent + static_cast<float>(y0)));
    // The font info is captured by reference and must live until the callback has run after the
    // build.
    pending.push_back({rect, [&symbols, glyph, scale, w, h](std::uint8_t* dst, int stride) {
                           stbtt_MakeGlyphBitmap(&symbols, dst, w, h, stride, scale, scale, glyph);
                       }});
}

// Our own pictograms: a solid disc, and for the two icon-font code points a small network of
// nodes and a play button. Drawn with distance-based coverage so they stay smooth at every size.
void add_drawn_glyph(ImFontAtlas& atlas, ImFont* font, float size, float ascent, char32_t code,
                     ImWchar target, std::vector<PendingGlyph>& pending) {
    // At size 14 the square is 12 pixels wide, since 11.9 rounds up.
    const int side = std::max(static_cast<int>(std::round(size * 0.85f)), 6);
    // Puts the square's bottom edge on the baseline; an ascent of 14 leaves 2 pixels above a side
    // of 12. The limit at zero below keeps it from rising above the line.
    const float top = ascent - side;
    const int rect = atlas.AddCustomRectFontGlyph(font, target, side, side, side + size * 0.15f,
                                                  ImVec2(size * 0.05f, std::max(top, 0.0f)));
    pending.push_back(
        {rect, [code, side](std::uint8_t* dst, int stride) {
             const float s = static_cast<float>(side);
             // Turns a signed distance in pixels, negative inside the shape, into opacity: 0.5 on
             // the edge, 1 from half a pixel inside, 0 from half a pixel outside.
             auto cover = [](float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); };
             // Distance from a point to the segment from a to b. Clamping `t` makes points beyond
             // an end measure to that end; the division needs two different ends.
             auto seg = [](float px, float py, float ax, float ay, float bx, float by) {
                 const float dx = bx - ax, dy = by - ay;
                 const float t =
                     std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.f, 1.f);
                 return std::hypot(px - ax - t * dx, py - ay - t * dy);
             };
             for (int y = 0; y < side; ++y) {
                 for (int x = 0; x < side; ++x) {
                     // Samples at the pixel's centre, which keeps the shapes symmetric in the
                     // square.
                     const float px = x + 0.5f, py = y + 0.5f;
                     float a = 0.0f;
                     if (code == kLargeCircle) {
                         a = cover(std::hypot(px - s / 2, py - s / 2) - s * 0.45f);
                     } else if (code == kIconNetwork) {
                         const float n[3][2] = {
                             {0.2f * s, 0.5f * s}, {0.78f * s, 0.22f * s}, {0.78f * s, 0.78f * s}};
                         // `w` is half the line's thickness. At side 12 the scaled value would be
                         // 0.84, so the minimum applies and lines are 2 pixels thick.
                         const float r = 0.15f * s, w = std::max(0.07f * s, 1.0f);
                         for (const auto& c : n) {
                             // Taking the maximum joins the shapes without making the places where
                             // they overlap any denser.
                             a = std::max(a, cover(std::hypot(px - c[0], py - c[1]) - r));
                         }
                         a = std::max(a,
                                      cover(seg(px, py, n[0][0], n[0][1], n[1][0], n[1][1]) - w));
                         a = std::max(a,
                                      cover(seg(px, py, n[0][0], n[0][1], n[2][0], n[2][1]) - w));
                     } else {
                         // Rounded box with a play triangle cut out.
                         const float m = 0.08f * s, rr = 0.2f * s;
                         // How far the pixel lies outside an inner rectangle shrunk by the corner
                         // radius; subtracting the radius below rounds the corners. The box spans
                         // 0.84 of the side across and 0.72 down.
                         const float qx = std::max(std::abs(px - s / 2) - (s / 2 - m - rr), 0.0f);
                         const float qy = std::max(std::abs(py - s / 2) - (s * 0.36f - rr), 0.0f);
                         const float box = std::hypot(qx, qy) - rr;
                         // Measured from the middle of the triangle's left edge. Its half-height
                         // there is 0.14 of the side and shrinks to nothing 0.28 further right,
                         // which puts the tip at 0.68.
                         const float tx = px - 0.4f * s, ty = py - 0.5f * s;
                         const float tri = std::max({-tx, tx * 0.5f + std::abs(ty) - 0.14f * s});
                         // The inverted triangle caps the box's opacity, so the triangle stays
                         // transparent and shows the background.
                         a = std::min(cover(box), 1.0f - cover(tri));
                     }
                     dst[y * stride + x] = static_cast<std::uint8_t>(std::lround(a * 255.0f));
                 }
             }
         }});
}

// The sizes come in ascending order and only a strictly smaller distance wins, so a tie goes to
// the smaller face: 12 lies between 11 and 13 and gets 11. An empty map gives null.
ImFont* nearest(const std::map<float, ImFont*>& fonts, float size) {
    if (fonts.empty()) {
        return nullptr;
    }
    ImFont* best = fonts.begin()->second;
    float best_distance = 1e9f;
    for (const auto& [s, f] : fonts) {
        const float d = std::abs(s - size);
        if (d < best_distance) {
            best_distance = d;
            best = f;
        }
    }
    return best;
}

// Encodes in one to four bytes by magnitude: U+E000 becomes EE 80 80 and U+1F4CC becomes F0 9F 93
// 8C. The value is not checked, so the caller must pass a real code point.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::string utf8(char32_t code_point) {
    std::string s;
    append_utf8(s, code_point);
    return s;
}

std::string map_glyphs(std::string_view text) {
    std::string out;
    // Enough for every result, because a replacement turns four bytes into three.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Characters above U+FFFF are the ones that take four bytes, starting with 11110 in
        // binary. A sequence cut off by the end of the text fails the length test and is copied as
        // it is.
        if ((c & 0xF8) == 0xF0 && i + 4 <= text.size()) {
            const char32_t cp =
                (static_cast<char32_t>(c & 0x07) << 18) |
                (static_cast<char32_t>(static_cast<unsigned char>(text[i + 1]) & 0x3F) << 12) |
                (static_cast<char32_t>(static_cast<unsigned char>(text[i + 2]) & 0x3F) << 6) |
                static_cast<char32_t>(static_cast<unsigned char>(text[i + 3]) & 0x3F);
            const auto it = std::find(kSupplementary.begin(), kSupplementary.end(), cp);
            if (it != kSupplementary.end()) {
                append_utf8(out, kPrivateBase + static_cast<char32_t>(it - kSupplementary.begin()));
                i += 4;
                continue;
            }
        }
        out += text[i];
        ++i;
    }
    return out;
}

std::expected<void, std::string> build_fonts(ImFontAtlas& atlas) {
    const auto regular = font_bytes("fonts/Inter-Regular.otf");
    const auto bold = font_bytes("fonts/Inter-Bold.otf");
    const auto italic = font_bytes("fonts/Inter-Italic.otf");
    const auto symbols = font_bytes("fonts/Symbola.ttf");
    const auto fullwidth = font_bytes("fonts/DroidSansFallbackFull.ttf");
    // This check and the parsing below come before the atlas is cleared, so either error leaves
    // the atlas as it was.
    if (regular.empty() || bold.empty() || italic.empty() || symbols.empty() || fullwidth.empty()) {
        return std::unexpected("fonts: an embedded font is missing");
    }
    // stb_truetype keeps pointers into these; the glyph callbacks run before this function returns.
    static stbtt_fontinfo symbol_info;
    static stbtt_fontinfo text_info[3];
    if (!stbtt_InitFont(&symbol_info, symbols.data(),
                        stbtt_GetFontOffsetForIndex(symbols.data(), 0)) ||
        !stbtt_InitFont(&text_info[0], regular.data(), 0) ||
        !stbtt_InitFont(&text_info[1], bold.data(), 0) ||
        !stbtt_InitFont(&text_info[2], italic.data(), 0)) {
        return std::unexpected("fonts: an embedded font cannot be read");
    }

    atlas.Clear();
    FontTable table;
    std::vector<PendingGlyph> pending;
    // Adds one text face at one size with everything its labels may need. The two merged faces
    // come straight after it, and the extra glyphs are attached to the font it returned.
    auto add_family = [&](std::span<const std::uint8_t> face, const stbtt_fontinfo& info,
                          float size, const char* name) {
        ImFont* f = add_face(atlas, face, size, kTextRanges, false, name);
        add_face(atlas, symbols, size, kSymbolRanges, true, "Symbola");
        add_face(atlas, fullwidth, size, kFullwidthRanges, true, "Droid Sans Fallback");
        // Taken from the text face, not from Symbola, since the text's baseline is the one to
        // match.
        const float ascent = baked_ascent(info, size);
        for (std::size_t i = 0; i < kSupplementary.size(); ++i) {
            // Must follow the same index rule as `map_glyphs`, or labels would show the wrong
            // pictures.
            const auto target = static_cast<ImWchar>(kPrivateBase + i);
            if (kSupplementary[i] == kLargeCircle) {
                add_drawn_glyph(atlas, f, size, ascent, kLargeCircle, target, pending);
            } else {
                add_symbol_glyph(atlas, f, size, ascent, symbol_info, kSupplementary[i], target,
                                 pending);
            }
        }
        // The icons already fit into 16 bits, so they keep their own code points and need no
        // mapping.
        add_drawn_glyph(atlas, f, size, ascent, kIconNetwork, static_cast<ImWchar>(kIconNetwork),
                        pending);
        add_drawn_glyph(atlas, f, size, ascent, kIconVideo, static_cast<ImWchar>(kIconVideo),
                        pending);
        return f;
    };
    // The default font must be the first one added.
    table.regular[kDefaultTextSize] =
        add_family(regular, text_info[0], kDefaultTextSize, kProportionalFontName);
    for (float size : kFontSizes) {
        // The default size is in the list as well but was already added above.
        if (size != kDefaultTextSize) {
            table.regular[size] = add_family(regular, text_info[0], size, kProportionalFontName);
        }
    }
    for (float size : kBoldSizes) {
        table.bold[size] = add_family(bold, text_info[1], size, "inter_bold");
    }
    table.italic[kDefaultTextSize] =
        add_family(italic, text_info[2], kDefaultTextSize, "inter_italic");
    // Code style: ImGui's own monospace face (ProggyClean), crisp at its native 13 pixels.
    ImFontConfig mono;
    mono.SizePixels = 13.0f;
    // This face gets neither the merged symbols nor the drawn glyphs.
    table.mono[mono.SizePixels] = atlas.AddFontDefault(&mono);

    if (!atlas.Build()) {
        return std::unexpected("fonts: the atlas could not be built");
    }
    // Only now do the rectangles have positions and the atlas its pixels. Painting must also come
    // before a renderer asks for the RGBA texture, which ImGui converts from these alpha bytes.
    for (const PendingGlyph& g : pending) {
        const ImFontAtlasCustomRect* r = atlas.GetCustomRectByIndex(g.rect);
        if (r == nullptr || !r->IsPacked()) {
            continue;
        }
        // One byte per pixel: a rectangle at x 5, y 2 in an atlas 512 wide starts at byte 2 * 512
        // + 5 = 1029.
        g.draw(atlas.TexPixelsAlpha8 + r->Y * atlas.TexWidth + r->X, atlas.TexWidth);
    }
    // Stored only after a successful build; building the same atlas again replaces its earlier
    // table.
    tables()[&atlas] = std::move(table);
    return {};
}

std::expected<void, std::string> build_fonts() {
    return build_fonts(*ImGui::GetIO().Fonts);
}

void release_atlas_pixels(ImFontAtlas& atlas) {
    if (atlas.TexID != ImTextureID{}) {
        // Drops only the pixels. The fonts and their glyph metrics stay, so text can still be
        // measured and laid out.
        atlas.ClearTexData();
    }
}

namespace detail {

ImFont* imgui_font(Font font) {
    ImGuiIO& io = ImGui::GetIO();
    const auto it = tables().find(io.Fonts);
    if (it == tables().end()) {
        return ImGui::GetFont();
    }
    const float size = font.size > 0.0f ? font.size : kDefaultTextSize;
    const FontTable& t = it->second;
    ImFont* f = nearest(t.faces(font.style), size);
    // A style without that size falls back to the regular face, which has every size.
    if (f == nullptr || (font.style != FontStyle::Mono && std::abs(f->FontSize - size) > 0.5f)) {
        f = nearest(t.regular, size);
    }
    return f != nullptr ? f : ImGui::GetFont();
}

}  // namespace detail

}  // namespace tarmel::ui
