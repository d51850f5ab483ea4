// Shows every widget, layout and plot item kind of the toolkit layer in a real window.
//
//   tarmel_ui_gallery [--light] [--frames N]
//
// With --frames the window closes by itself after N frames (for scripted screenshots).

#include "ui/fonts.h"
#include "ui/ico.h"
#include "ui/images.h"
#include "ui/keys.h"
#include "ui/plot.h"
#include "ui/resources.h"
#include "ui/strip.h"
#include "ui/theme.h"
#include "ui/widgets.h"
#include "ui/window_host.h"

#include <imgui.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace tarmel::ui;

// Lives in `main` for the whole run. The widgets are drawn anew each frame from these values and
// write changes straight back, so a change is seen by whatever is drawn later in the same frame.
struct GalleryState {
    bool dark = true;
    bool side_panel = true;
    bool continuous = false;
    bool subtract = true;
    bool save_all = false;
    // Index into `tabs` in `top_bar`. It only decides which tab looks selected; the rest of the
    // window is the same for each value.
    int tab = 0;
    int mode = 0;
    int capture = 1;
    int unit = 0;
    double exposure = 100.0;
    std::uint32_t averages = 7;
    double gain = 2.0;
    std::int32_t offset = 0;
    // The two drag values in `side_panel` limit each other, so that dragging keeps at least 100
    // between them.
    double range_min = 0, range_max = 65536;
    std::string file_name;
};

// Makes a falling line with two Gaussian dips, at t = 0.3 + phase and t = 0.6. `phase` moves the
// first dip only. With phase 0 the dips lie at x = 1.5 + 4 * 0.3 = 2.7 and at x = 3.9. With scale
// 60000 the second one reaches down to about 60000 * (0.8 - 0.18 - 0.5) = 7200.
std::vector<PlotPoint> spectrum(double phase, double scale) {
    std::vector<PlotPoint> pts(2048);
    for (int i = 0; i < 2048; ++i) {
        // Dividing by 2047, the last index, makes t end at exactly 1, so the curve spans x = 1.5
        // to 5.5, the same range the plots set as their bounds.
        const double t = i / 2047.0;
        const double dip = 0.35 * std::exp(-std::pow((t - 0.3 - phase) / 0.04, 2)) +
                           0.5 * std::exp(-std::pow((t - 0.6) / 0.03, 2));
        pts[static_cast<std::size_t>(i)] = {1.5 + 4.0 * t, scale * (0.8 - 0.3 * t - dip)};
    }
    return pts;
}

// Panels and layouts last as long as their variables. `status` is therefore nested in `bar`, and
// both close before `top`, in reverse order of declaration.
void top_bar(GalleryState& s) {
    Panel top = Panel::top("top_panel", 25);
    Layout bar = Layout::horizontal("bar");
    {
        const char* tabs[] = {"📌 Main Panel", "🕑 Band Monitoring", "🗁 Load Data", "❔ About"};
        const char* keys[] = {"Ctrl+F1", "Ctrl+F2", "Ctrl+F3", "Ctrl+F4"};
        for (int i = 0; i < 4; ++i) {
            // Covers one pass of the loop, so only "Load Data" is disabled and `s.tab` cannot
            // become 2 by a click.
            DisabledScope off(i == 2);
            if (selectable(tabs[i], s.tab == i)) {
                s.tab = i;
            }
            // Hover texts and shortcut hints belong to the widget drawn just before them, so they
            // must follow it directly. This text is given to all four tabs, but its condition
            // leaves it to the disabled one.
            hover_text("Device missing x-axis", HoverWhen::WhileDisabled);
            shortcut_hint(keys[i]);
        }
    }
    // Items run from the right edge inwards: the gap comes first, then the spinner, and "✓ saved"
    // ends up leftmost.
    Layout status = Layout::right_to_left("status");
    space(10);
    spinner();
    label("Waiting for device");
    label("✓ saved", {.color = rgb(26, 147, 111)});
}

void icon_bar(GalleryState& s) {
    Panel icons = Panel::left("First_left_panel_1", 52);
    {
        Layout column = Layout::top_down_centered("toggle");
        space(10);
        // The arrow is chosen before a click flips the flag, so it turns round one frame later.
        // `side_panel` is called after this function and follows the new value at once.
        if (selectable(s.side_panel ? " ⏴ " : " ⏵ ", s.side_panel, {.font = {.size = 18}})) {
            s.side_panel = !s.side_panel;
        }
        hover_key(s.side_panel ? "Hide" : "Show", "Ctrl+H");
    }
    Layout bottom = Layout::bottom_up_centered("theme");
    space(10);
    // The theme is set only when it changes; `main` sets the first one. `plots` and `dialog` read
    // `s.dark` later in the same frame, so their own colours switch along with it.
    if (button(s.dark ? "☀" : "🌙", {.font = {.size = 15}})) {
        s.dark = !s.dark;
        set_theme(s.dark ? Theme::Dark : Theme::Light);
    }
    hover_text(s.dark ? "Switch to light mode" : "Switch to dark mode");
}

void side_panel(GalleryState& s) {
    // Leaving before the panel is opened means none of its widgets are drawn. Their values stay in
    // the state and are back when the panel is shown again.
    if (!s.side_panel) {
        return;
    }
    Panel panel = Panel::left("First_left_panel", 345);
    {
        Grid grid("buttons", 4, {.min_column_width = 30});
        if (label("  🔵", {.size = 24, .strong = true, .color = rgb(26, 147, 111).brightened()})
                .hovered) {
            set_cursor(Cursor::Help);
        }
        hover_text("Connected to device with SN: 1234", HoverWhen::Always);
        // The caption still shows the state before the click, while the scope around "Single"
        // below reads the new one. Starting continuous mode thus disables "Single" in the same
        // frame.
        if (button(s.continuous ? "⏹ Stop" : "▶ Continuous", {.min_size = {100, 40}})) {
            s.continuous = !s.continuous;
        }
        shortcut_hint("Ctrl+Space");
        {
            DisabledScope off(s.continuous);
            button("▶ Single", {.min_size = {100, 40}});
            shortcut_hint("Space");
        }
        // Fills the fourth and last column of the grid's row.
        label("");
    }
    separator(10);
    {
        Grid grid("exposure", 2, {.spacing = {15, 4}, .striped = true});
        label("Exposure Time:");
        slider("exposure", s.exposure, 0.012, 2000.0, {.suffix = " ms", .width = 120});
        grid.end_row();
        label("Number of\naverages:");
        // The bounds are unsigned like `averages`, so that value and limits have one type.
        slider("averages", s.averages, 1u, 100u, {.logarithmic = true, .width = 120});
        grid.end_row();
    }
    if (collapsing("Advanced settings", true)) {
        Grid grid("gain", 2, {.spacing = {47, 4}, .striped = true});
        label("Gain:");
        slider("gain", s.gain, 1.0, 5.0, {.suffix = " V/V", .decimals = 1, .width = 120});
        grid.end_row();
        label("Offset:");
        slider("offset", s.offset, -300, 300, {.suffix = " mV", .width = 120});
    }
    {
        Layout row = Layout::horizontal("modes");
        space(30);
        // Nothing but the shared `s.mode` makes the three exclusive. On a change from "Raw" to
        // "Absorbance", "Raw" has already been drawn as selected and loses the mark in the next
        // frame.
        if (selectable("Raw", s.mode == 0)) {
            s.mode = 0;
        }
        if (selectable("Transmission", s.mode == 1)) {
            s.mode = 1;
        }
        if (selectable("Absorbance", s.mode == 2)) {
            s.mode = 2;
        }
    }
    {
        Layout row = Layout::horizontal("bg");
        button("Capture Background", {.min_size = {132, 22}});
        button("🗑", {.min_size = {22, 22}});
        // The state is a constant and the result is dropped, so this always looks selected,
        // whatever is clicked.
        selectable("👁", true, {.font = {.size = 20}});
    }
    checkbox("Subtract Background", s.subtract);
    {
        Layout row = Layout::horizontal("capture");
        if (radio("Burst", s.capture == 0)) {
            s.capture = 0;
        }
        if (radio("Periodic", s.capture == 1)) {
            s.capture = 1;
        }
        if (radio("External Trigger", s.capture == 2)) {
            s.capture = 2;
        }
    }
    {
        Layout row = Layout::horizontal("range");
        label("Range: ");
        // The upper limit follows the other value: with a maximum of 65536 the minimum can be
        // dragged up to 65436.
        drag_value("min", s.range_min, {.speed = 100, .min = -10000, .max = s.range_max - 100});
        label(" - ");
        // Reads `range_min` after the field above may have changed it. With a minimum of 5000 this
        // one goes down to 5100.
        drag_value("max", s.range_max, {.speed = 100, .min = s.range_min + 100, .max = 65536});
    }
    {
        Layout row = Layout::horizontal("file");
        text_field("file_name", s.file_name, {.hint = "enter file name", .width = 150});
        const char* units[] = {"Wavelength [μm]", "Pixel", "Wavelength [cm⁻¹]", "Wavelength [nm]"};
        // The closed box shows the unit chosen before this frame; a new choice appears in it from
        // the next frame on.
        Combo combo("x-axis-unit", units[s.unit], {.width = 140});
        if (combo) {
            for (int i = 0; i < 4; ++i) {
                if (combo_entry(units[i], s.unit == i, i != 3)) {
                    s.unit = i;
                }
            }
        }
    }
    label("Progress:");
    // The fraction and the text are separate arguments and must be kept in step by hand: 42 / 100
    // = 0.42.
    progress_bar(0.42f, "42 / 100", true);
    label("❕Number of averages is not taken into account in Burst mode.", {.italic = true});
    label("No file selected", {.italic = true, .weak = true});
    // Blanks have no ink, so only the strike-through line is seen.
    label(std::string(75, ' '), {.strike = true});
    {
        Layout row = Layout::horizontal("shortcut");
        label("Keyboard shortcut: ");
        label("Ctrl+S", {.code = true});
    }
    link("🌐 www.example.invalid", {.size = 15});
    label("📞 +00 000 000", {.size = 15});
    link("📧 support@example.invalid", {.size = 15});
    {
        Layout row = Layout::horizontal("icons");
        link(utf8(kIconNetwork), {.size = 30});
        link(utf8(kIconVideo), {.size = 30});
        image("bytes://images/tick.png", {20, 20});
        image("bytes://images/cross.png", {20, 20});
        image("bytes://images/warning.png", {40, 40}, 5);
    }
    // This row and the next put the symbols side by side, so that one missing from the fonts is
    // easy to spot.
    label("Σ λ μ ± ² ¹ ⁻ × · … – — → ↔ − √ ∞ ≠ ≤ ≥ ⌘ ⏺ ⟳ ？",
          {.size = 16});
    label(
        "📌 🕑 🗁 ❔ 🌙 ☀ 🔵 👁 🗑 🌐 📞 📧 ⚠ ❕ ▶ ⏹ ⏸ ⏴ ⏵ μm "
        "cm⁻¹",
        {.size = 16});
}

void plots(GalleryState& s) {
    Panel central = Panel::central();
    // The fractions are shares of the width, one for each cell in the order of the calls below.
    // The two empty cells leave narrow margins around the plots.
    Strip outer("outer", StripDirection::LeftToRight, {0.002f, 0.98f, 0.01f});
    outer.empty();
    outer.cell([&] {
        Strip inner("inner", StripDirection::TopToBottom, {0.55f, 0.38f, 0.07f});
        inner.cell([&] {
            PlotOptions options{.y_label = "Pixel Counts", .min_y_axis_width = 60};
            // The view stays put: no panning or zooming, only the bounds set below.
            options.navigation = Navigation::none();
            plot("plot", options, [&](PlotUi& p) {
                p.set_bounds({1.5, 5.5, 0, 65536});
                // The last colour depends on the theme, light grey on dark and dark grey on light,
                // so that the trace stands out on both.
                const Color traces[] = {rgb(164, 29, 33), rgb(13, 59, 102), rgb(255, 203, 64),
                                        rgb(26, 147, 111),
                                        s.dark ? rgb(206, 206, 206) : rgb(56, 56, 56)};
                p.line({.name = "Background",
                        .color = rgb(191, 97, 100),
                        .width = 1.5f,
                        .points = spectrum(0.0, 20000)});
                p.line({.name = "Reference",
                        .color = rgb(255, 120, 90),
                        .width = 1.5f,
                        .points = spectrum(0.0, 60000)});
                // Each trace is higher than the one before, with its first dip further right. The
                // fifth has phase 0.08 and scale 52000, which puts that dip at x = 1.5 + 4 * 0.38
                // = 3.02.
                for (int i = 0; i < 5; ++i) {
                    p.line({.name = "Trace " + std::to_string(i + 1),
                            .color = traces[i],
                            .width = 1.5f,
                            .points = spectrum(0.02 * i, 40000 + 3000 * i)});
                }
                // Trace 1 multiplied by 1.1, not raised by a fixed amount: the gap is 3200 at the
                // left end, where the traces are at 35200 and 32000, and shrinks in the dips.
                auto up = spectrum(0.0, 40000 * 1.1);
                p.line({.name = "Shifted Up",
                        .color = traces[0],
                        .width = 0.7f,
                        .style = LineStyle::Dotted,
                        .dot_spacing = 10,
                        .points = up});
                // Crosshair and readout are drawn only when there is a pointer position.
                if (auto at = p.pointer()) {
                    p.vline("", at->x, rgb(160, 160, 160), 0.7f);
                    p.hline("", at->y, rgb(160, 160, 160), 0.7f);
                    const PlotBounds b = p.bounds();
                    char text[64];
                    std::snprintf(text, sizeof text, "x = %.3f\ny = %.0f", at->x, at->y);
                    // The offset is a share of the visible range, so it looks the same at any
                    // scale. Here it is 4 / 20 = 0.2 in x and 65536 / 30, about 2185, in y.
                    p.text({at->x + (b.x_max - b.x_min) / 20, at->y + (b.y_max - b.y_min) / 30},
                           text, 13);
                }
            });
        });
        inner.cell([&] {
            Strip row("row", StripDirection::LeftToRight, {0.36f, 0.64f});
            row.cell([&] {
                PlotOptions live{.x_label = "Wavelength [μm]",
                                 .y_label = "Pixel Counts",
                                 .min_y_axis_width = 30};
                live.y_tick_format = exponent_tick;
                live.size = {290, 200};
                plot("second_tab", live, [&](PlotUi& p) {
                    p.set_bounds({1.5, 5.5, 0, 65536});
                    p.line({.name = "Live",
                            .color = rgb(164, 29, 33),
                            .width = 1.5f,
                            .points = spectrum(0.0, 50000)});
                    const Color bands[] = {rgb(239, 121, 138), rgb(240, 230, 140)};
                    const double spans[][2] = {{2.5, 2.9}, {3.8, 4.3}};
                    for (int k = 0; k < 2; ++k) {
                        // The corners go round the rectangle, from top right by way of the left
                        // side to bottom right; in another order the edges would cross. The fill
                        // is faint because it is drawn after the curve and would otherwise hide
                        // it.
                        p.polygon({.corners = {{spans[k][1], 65536},
                                               {spans[k][0], 65536},
                                               {spans[k][0], 0},
                                               {spans[k][1], 0}},
                                   .fill = bands[k].linear_multiply(0.1f),
                                   .stroke = bands[k],
                                   .stroke_width = 2.0f});
                    }
                });
            });
            row.cell([&] {
                PlotOptions time{
                    .x_label = "Time [s]", .y_label = "Pixel Counts", .min_y_axis_width = 60};
                plot("time_plot", time, [&](PlotUi& p) {
                    std::vector<PlotPoint> band;
                    // 120 samples half a second apart end at 59.5 s. The sine swings 2000 around
                    // 30000, which is where the "Max Value" and "Min Value" lines at 32000 and
                    // 28000 come from.
                    for (int i = 0; i < 120; ++i) {
                        band.push_back({i * 0.5, 30000 + 2000 * std::sin(i * 0.2)});
                    }
                    p.line({.name = "Avg Value - Range 1",
                            .color = rgb(239, 121, 138),
                            .width = 2.0f,
                            .points = band});
                    p.hline("Mean Value", 30000, rgb(255, 203, 64), 1.5f);
                    // 5% of the mean of 30000 is 1500, hence 31500 here and 28500 below.
                    p.hline("+5%", 31500, rgb(255, 203, 64).linear_multiply(0.6f), 1.0f);
                    p.hline("-5%", 28500, rgb(255, 203, 64).linear_multiply(0.6f), 1.0f);
                    // With no width the line itself is not seen; it serves to fill the band from
                    // 31500 down to 28500, as far as the last sample at 59.5 s.
                    p.line({.color = rgb(255, 203, 64),
                            .width = 0,
                            .fill_to = 28500.0,
                            .points = {{0, 31500}, {59.5, 31500}}});
                    p.hline("Max Value", 32000, rgb(4, 189, 152), 1.5f);
                    p.hline("Min Value", 28000, rgb(0, 0, 139), 1.5f);
                    // The hover test must stay in front: it keeps the keys to this plot, and the
                    // dereference of `p.pointer()` relies on it. Each press zooms both axes by 1.1
                    // around the pointer.
                    if (p.hovered() && (key_pressed(Key::Equal) || key_pressed(Key::KeypadAdd))) {
                        p.zoom(1.1, 1.1, *p.pointer());
                    }
                });
            });
        });
        inner.cell([&] {
            Layout row = Layout::horizontal("help");
            button("？", {.frame = false});
            hover_text(
                "Pan: Drag, or scroll (+ shift = horizontal).\nZoom: Ctrl / ⌘ + pointer wheel +/- "
                "keys.\nBox Zoom: Right click + drag.\nReset View: Double-click");
            image("bytes://images/footer_graph.png", fit_size({764, 159}, {200, 40}));
            image("bytes://images/logo_transp.png", {40, 40});
        });
    });
    outer.empty();
}

// Drawn in every frame without a condition, and its buttons' results are ignored, so it stays
// open. The cast of the shadow's alpha is needed because the conditional yields an `int`, which
// braces refuse to narrow to a byte.
void dialog(GalleryState& s) {
    Window w("exit_confirmation",
             {.inner_margin = {35, 30},
              .stroke_width = 3,
              .stroke = s.dark ? rgb(82, 15, 17) : rgb(164, 29, 33),
              .shadow = Shadow{.color = {0, 0, 0, static_cast<std::uint8_t>(s.dark ? 180 : 80)}},
              .offset = {260, 180}});
    label("⚠ Warning", {.size = 15, .bold = true});
    {
        Layout row = Layout::horizontal("msg");
        label("Attempting connection to device");
        spinner();
    }
    // The message row has ended with its block, so this layout starts below it instead of inside
    // it.
    Layout row = Layout::horizontal("buttons");
    button("Close Program", {.min_size = {80, 25}});
    button("Go to download page", {.min_size = {150, 30}, .fill = rgb(82, 15, 17)});
}

}  // namespace

int main(int argc, char** argv) {
    GalleryState state;
    // Stays -1 without the option. The frame callback compares it with the frame number plus one,
    // so zero and negative values never match and the window stays open until it is closed.
    long frames = -1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--light") == 0) {
            state.dark = false;
        }
        // A trailing `--frames` without a number is ignored, as are unknown arguments.
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            // Steps over the number as well, so that it is not read as an option. `strtol` gives 0
            // for text that is no number, which means no limit. With 3 the run ends in the frame
            // numbered 2.
            frames = std::strtol(argv[++i], nullptr, 10);
        }
    }
    WindowSettings settings{.title = "Tarmel UI gallery", .min_width = 1200, .min_height = 700};
    // The icon is optional: if it is missing or cannot be decoded, the window opens without it. A
    // failure to open the window or to build the fonts ends the program with 1.
    if (const auto ico = resource("images/icon.ico")) {
        if (auto icon = decode_ico(*ico)) {
            settings.icon = std::move(*icon);
        }
    }
    auto host = WindowHost::open(std::move(settings));
    if (!host) {
        std::fprintf(stderr, "gallery: %s\n", host.error().c_str());
        return 1;
    }
    // Must come after the window is opened, because `ImGui::GetIO` needs a current ImGui context,
    // and before the first frame, which draws text.
    if (auto fonts = build_fonts(*ImGui::GetIO().Fonts); !fonts) {
        std::fprintf(stderr, "gallery: %s\n", fonts.error().c_str());
        return 1;
    }
    set_theme(state.dark ? Theme::Dark : Theme::Light);

    (*host)->run([&](const HostFrame& frame) {
        // The order matters: the bars at the edges take their space before the central panel gets
        // the rest, and clicks in `icon_bar` reach the functions after it in the same frame.
        top_bar(state);
        icon_bar(state);
        side_panel(state);
        plots(state);
        dialog(state);
        // Vsync does not pace frames under Xvfb; waiting for events (at most 50 ms) does.
        return HostReply{.repaint_after = std::chrono::milliseconds(50),
                         .close = static_cast<long>(frame.number) + 1 == frames};
    });
    return 0;
}
