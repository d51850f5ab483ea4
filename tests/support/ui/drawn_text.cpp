/*
 * Indexes the visible glyphs of the driver's fonts by their top-left texture coordinate, then
 * walks the vertices of the last rendered draw data and tests four neighbours at a time against
 * that index. Texture coordinates alone identify a glyph; vertex positions only decide whether it
 * counts. The driver's ImGui context is current while this runs, and the caller's is put back at
 * the end.
 */
#include "drawn_text.h"

#include <map>
#include <utility>

#include "ui_driver.h"

namespace tarmel::testing {
namespace {

// Writes one to three bytes, so `c` must not exceed 0xFFFF. U+03BC becomes 0xC0 | 0x0E = 0xCE,
// then 0x80 | 0x3C = 0xBC.
void append_utf8(std::string& out, unsigned int c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool same(ImVec2 a, ImVec2 b) {
    return a.x == b.x && a.y == b.y;
}

bool inside(ImVec2 p, ImVec2 min, ImVec2 max) {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
}

}  // namespace

std::string drawn_text(const UiDriver& driver, ImVec2 min, ImVec2 max) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(driver.context());
    // A glyph's quad carries its atlas rectangle's corners as texture coordinates, in the order
    // ImGui writes them: (u0, v0), (u1, v0), (u1, v1), (u0, v1).
    std::multimap<std::pair<float, float>, const ImFontGlyph*> glyphs;
    for (const ImFont* font : ImGui::GetIO().Fonts->Fonts) {
        for (const ImFontGlyph& g : font->Glyphs) {
            if (g.Visible) {
                glyphs.emplace(std::pair{g.U0, g.V0}, &g);
            }
        }
    }
    std::string text;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int n = 0; data != nullptr && n < data->CmdListsCount; ++n) {
        const ImVector<ImDrawVert>& v = data->CmdLists[n]->VtxBuffer;
        for (int i = 0; i + 3 < v.Size;) {
            // Glyphs that look alike may share their place in the atlas.
            const ImFontGlyph* glyph = nullptr;
            const auto [first, last] = glyphs.equal_range({v[i].uv.x, v[i].uv.y});
            for (auto it = first; it != last && glyph == nullptr; ++it) {
                const ImFontGlyph& g = *it->second;
                if (same(v[i + 1].uv, {g.U1, g.V0}) && same(v[i + 2].uv, {g.U1, g.V1}) &&
                    same(v[i + 3].uv, {g.U0, g.V1})) {
                    glyph = &g;
                }
            }
            // Other shapes may put any number of vertices before a glyph, so the search moves on
            // by one vertex, not by four.
            if (glyph == nullptr) {
                ++i;
                continue;
            }
            const ImFontGlyph& g = *glyph;
            // One corner outside is enough to leave the glyph out.
            bool within = true;
            for (int k = 0; k < 4; ++k) {
                within = within && inside(v[i + k].pos, min, max);
            }
            if (within) {
                append_utf8(text, g.Codepoint);
            }
            i += 4;
        }
    }
    ImGui::SetCurrentContext(previous);
    return text;
}

}  // namespace tarmel::testing
