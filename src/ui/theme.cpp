#include "ui/theme.h"

#include "ui/detail.h"

namespace tarmel::ui {

Visuals visuals_for(Theme theme) {
    Visuals v;
    v.theme = theme;
    ImGuiStyle style;
    if (theme == Theme::Dark) {
        ImGui::StyleColorsDark(&style);
        v.selection_bg = rgb(115, 20, 23);
        v.link = rgb(115, 20, 23);
        v.selection_stroke = rgb(255, 255, 255);
        v.selection_stroke_width = 1.0f;
        v.panel_fill = Color::from_vec4(style.Colors[ImGuiCol_WindowBg]);
        v.extreme_bg = rgb(10, 10, 10);
        v.stripe_bg = Color::from_vec4(style.Colors[ImGuiCol_TableRowBgAlt]);
        v.code_bg = rgb(64, 64, 64);
        v.strong_text = rgb(255, 255, 255);
    } else {
        ImGui::StyleColorsLight(&style);
        v.selection_bg = rgb(164, 29, 33);
        v.link = rgb(164, 29, 33);
        v.selection_stroke = rgb(221, 221, 221);
        v.selection_stroke_width = 10.0f;
        v.panel_fill = rgb(221, 221, 221);
        v.extreme_bg = rgb(206, 206, 206);
        // Lighter than the panel: the stock darker stripe would match the fields (206) on every
        // second row, and sliders and number fields would vanish there.
        v.stripe_bg = rgb(245, 245, 245);
        v.code_bg = rgb(230, 230, 230);
        v.strong_text = rgb(0, 0, 0);
    }
    v.window_fill = Color::from_vec4(style.Colors[ImGuiCol_WindowBg]);
    // Floating windows lie over the page; the dark style's slightly translucent fill would let the
    // logo and the plots beneath show through them.
    v.window_fill.a = 255;
    v.text = Color::from_vec4(style.Colors[ImGuiCol_Text]);
    v.weak_text = Color::from_vec4(style.Colors[ImGuiCol_TextDisabled]);
    return v;
}

void set_theme(Theme theme) {
    const Visuals v = visuals_for(theme);
    ImGuiStyle& style = ImGui::GetStyle();
    if (theme == Theme::Dark) {
        ImGui::StyleColorsDark(&style);
    } else {
        ImGui::StyleColorsLight(&style);
    }
    ImVec4* c = style.Colors;
    const ImVec4 sel = v.selection_bg.to_vec4();
    c[ImGuiCol_Header] = sel;
    c[ImGuiCol_HeaderActive] = sel;
    c[ImGuiCol_HeaderHovered] = ImVec4(sel.x * 1.25f, sel.y * 1.25f, sel.z * 1.25f, 0.9f);
    c[ImGuiCol_TextSelectedBg] = ImVec4(sel.x, sel.y, sel.z, 0.6f);
    c[ImGuiCol_WindowBg] = v.window_fill.to_vec4();
    c[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
    if (theme == Theme::Light) {
        c[ImGuiCol_FrameBg] = v.extreme_bg.to_vec4();
        c[ImGuiCol_TableRowBgAlt] = v.stripe_bg.to_vec4();
    }
    detail::state().visuals = v;
}

const Visuals& visuals() {
    return detail::state().visuals;
}

}  // namespace tarmel::ui
