#pragma once

// The widgets every view draws with: thin wrappers over Dear ImGui that
//  - rewrite labels through `map_glyphs` (pictographs above U+FFFF),
//  - place themselves in this layer's layouts (rows, right-to-left rows, centred columns, grids),
//  - record themselves in the item log (label, id, rectangle, enabled, checked, hover text).
//
// Usage follows ImGui: call them every frame; a widget returns a `Response` that converts to true
// when it was clicked or its value changed. Hover texts attach to the item drawn just before:
//
//   if (ui::button("▶ Single", {.min_size = {100, 40}})) app.single_request = true;
//   ui::shortcut_hint("Space");
//
// Labels double as ImGui ids; where two items share a label, wrap them in `ui::IdScope`.
// Call `begin_frame()` right after ImGui::NewFrame() in every frame.

#include "ui/color.h"
#include "ui/fonts.h"

#include <imgui.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarmel::ui {

// Starts this layer's frame: item log, panel layout and pointer request begin afresh.
void begin_frame();
// Frees what this layer keeps for `context` (item log, plot views, textures); call before
// ImGui::DestroyContext.
void release_context(ImGuiContext* context);
// Width and height of the application window's drawing area.
ImVec2 drawing_area();
// Width and height left for items from the current position to the edges of what is being drawn
// into (panel, grid cell, strip cell, child area).
ImVec2 available_size();
// Height of one framed widget (button, field, slider) in the current font.
float frame_height();

struct Response {
    bool clicked = false;        // primary click (buttons, selectables, links)
    bool right_clicked = false;  // secondary click
    bool changed = false;        // value written this frame (sliders, fields, checkboxes)
    bool hovered = false;        // pointer over the item (also while disabled)
    bool has_focus = false;      // keyboard focus (text fields)
    explicit operator bool() const { return clicked || changed; }
};

// ---- Hover texts (attach to the last item) -------------------------------------------------

enum class HoverWhen { Always, WhileEnabled, WhileDisabled };

// Shows `text` while the last item is hovered and its enabled state matches `when`.
void hover_text(std::string_view text, HoverWhen when = HoverWhen::Always);
// A row of `text` and `key` in code style (monospace on the code background), shown only while the
// last item is enabled and hovered.
void hover_key(std::string_view text, std::string_view key);
// "Keyboard shortcut: " followed by `key` in code style, while enabled.
void shortcut_hint(std::string_view key);
inline constexpr std::string_view kShortcutPrefix = "Keyboard shortcut: ";

// ---- Pointer shapes --------------------------------------------------------------------------

enum class Cursor { Default, Help, Busy, Progress, Hand, Text, NotAllowed };
// The pointer moved since the previous frame.
bool pointer_moving();

// Items drawn now are enabled: no disabled scope around them.
bool enabled_here();

// Requests a pointer shape for this frame (the last request wins).
void set_cursor(Cursor cursor);
// The shape requested in the frame in progress (for the window shell and tests).
Cursor requested_cursor();

// ---- Buttons and choices -----------------------------------------------------------------------

struct ButtonOptions {
    ImVec2 min_size{0, 0};
    std::optional<Color> fill{};  // background instead of the theme's button colour
    bool frame = true;            // false: text only until hovered
    Font font{};
};
Response button(std::string_view label, const ButtonOptions& options = {});

struct TextOptions {
    Font font{};
};
// A label that shows `selected` with the selection background and reports clicks.
Response selectable(std::string_view label, bool selected, const TextOptions& options = {});
// Flips `value` on click.
Response checkbox(std::string_view label, bool& value);
// A radio button; the caller assigns its value when it is clicked.
Response radio(std::string_view label, bool active);

// ---- Numbers ----------------------------------------------------------------------------------

struct SliderOptions {
    std::string suffix{};  // shown after the number, e.g. " ms"
    int decimals = -1;     // fixed number of decimals; -1 chooses from the value (floats only)
    bool logarithmic = false;
    float width = 0;  // width of the bar; 0: the default
};
// A slider bar with an editable value field beside it. The value is clamped into [min, max] every
// time it is drawn (a clamp counts as a change). Integer sliders move in whole steps.
Response slider(std::string_view id, double& value, double min, double max,
                const SliderOptions& options = {});
Response slider(std::string_view id, std::int32_t& value, std::int32_t min, std::int32_t max,
                const SliderOptions& options = {});
Response slider(std::string_view id, std::uint32_t& value, std::uint32_t min, std::uint32_t max,
                const SliderOptions& options = {});
Response slider(std::string_view id, std::uint64_t& value, std::uint64_t min, std::uint64_t max,
                const SliderOptions& options = {});

struct DragOptions {
    double speed = 1.0;  // value change per pointer pixel
    double min = 0.0, max = 0.0;
    int max_decimals = -1;  // -1: ImGui's default display
    std::string suffix{};
    float width = 0;
};
// A number changed by dragging or typing, kept inside [min, max] (also when it lay outside).
// An empty interval (min > max, or a NaN limit) leaves the value untouched and the field disabled.
Response drag_value(std::string_view id, double& value, const DragOptions& options);

struct TextFieldOptions {
    std::string hint{};  // shown while the field is empty
    float width = 0;
};
Response text_field(std::string_view id, std::string& text, const TextFieldOptions& options = {});

// A drop-down list. While it is open, add its entries with `combo_entry` inside the scope:
//   ui::Combo combo("x-axis-unit", face, {.width = 120});
//   if (combo.right_clicked()) ...;
//   if (combo) { if (ui::combo_entry("Pixel", unit == Pixel)) unit = Pixel; ... }
struct ComboOptions {
    float width = 0;
};
class Combo {
  public:
    Combo(std::string_view id, std::string_view face, const ComboOptions& options = {});
    ~Combo();
    Combo(const Combo&) = delete;
    Combo& operator=(const Combo&) = delete;
    explicit operator bool() const { return open_; }
    // The closed face was clicked with the secondary button this frame.
    bool right_clicked() const { return right_clicked_; }

  private:
    bool open_ = false;
    bool right_clicked_ = false;
};
// An entry of the open list; disabled entries ignore clicks (attach hover texts as usual).
Response combo_entry(std::string_view label, bool selected, bool enabled = true);

// A collapsing section; returns whether it is open. `force_open` sets the state in this frame;
// otherwise ImGui keeps the state the user chose (closed at first unless `default_open`).
bool collapsing(std::string_view label, std::optional<bool> force_open = std::nullopt,
                bool default_open = false);
// The same, also telling whether its header was clicked in this frame: a forced section whose
// header stands for a choice.
struct SectionResponse {
    bool open = false;
    bool header_clicked = false;
};
SectionResponse collapsing_section(std::string_view label,
                                   std::optional<bool> force_open = std::nullopt,
                                   bool default_open = false);

// ---- Text --------------------------------------------------------------------------------------

struct LabelStyle {
    float size = 0;  // 0: default
    bool strong = false;
    bool bold = false;
    bool italic = false;
    bool weak = false;
    bool code = false;    // monospace on the code background
    bool strike = false;  // struck through
    bool wrap = false;
    std::optional<Color> color{};
};
// A text label. Returns hover and click state so a label can carry hover texts and cursors.
Response label(std::string_view text, const LabelStyle& style = {});
// A link in the theme's link colour; returns clicked. Opening the address is the caller's job.
Response link(std::string_view text, const LabelStyle& style = {});

// ---- Indicators ------------------------------------------------------------------------------

// A rotating arc, as tall as a text line unless `size` is given.
void spinner(float size = 0);
// A bar filled to `fraction` (NaN counts as 0, values clamped to 0..1) with `text` on it; with
// `animate` a spinner turns at its right end.
void progress_bar(float fraction, std::string_view text, bool animate, float width = 0);

// ---- Spacing -----------------------------------------------------------------------------------

// A line across the available width with `spacing` in total above and below it.
void separator(float spacing = 6);
// Space along the current layout direction (horizontal inside rows, vertical otherwise).
void space(float amount);

// ---- Scopes
// --------------------------------------------------------------------------------------

// Greys out and ignores input for everything drawn while it lives (when `disabled`).
class DisabledScope {
  public:
    explicit DisabledScope(bool disabled);
    ~DisabledScope();
    DisabledScope(const DisabledScope&) = delete;
    DisabledScope& operator=(const DisabledScope&) = delete;

  private:
    bool active_;
};

// Pushes an id so that equal labels in different scopes stay distinct.
class IdScope {
  public:
    explicit IdScope(std::string_view id);
    explicit IdScope(int id);
    ~IdScope();
    IdScope(const IdScope&) = delete;
    IdScope& operator=(const IdScope&) = delete;
};

// ---- Layouts, grids, scroll areas, panels and floating windows (layout.cpp) -------------------

// Items drawn while a Layout lives are arranged by it. Layouts nest; a nested layout counts as one
// item of its parent (its size is measured in the previous frame).
class Layout {
  public:
    static Layout horizontal(std::string_view id = "row");
    // Top down, left-aligned: several items in one grid cell or row item.
    static Layout vertical(std::string_view id = "column");
    static Layout right_to_left(std::string_view id = "rtl");  // first item at the right edge
    static Layout top_down_centered(std::string_view id = "col");
    static Layout bottom_up_centered(std::string_view id = "bottom");  // first item at the bottom
    // Top down, centred across and along: the block sits in the middle of the available area.
    static Layout centered(std::string_view id = "centered");
    ~Layout();
    Layout(Layout&& other) noexcept;
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;
    Layout& operator=(Layout&&) = delete;

  private:
    enum class Kind { Row, Column, RightToLeft, TopDownCentered, BottomUpCentered, Centered };
    explicit Layout(Kind kind, std::string_view id);
    bool active_ = true;
};

struct GridOptions {
    float min_column_width = 0;
    float min_row_height = 0;
    ImVec2 spacing{-1, -1};  // negative: ImGui's item spacing
    bool striped = false;
};
// A grid: each item (or nested layout) drawn inside takes the next cell of the row.
class Grid {
  public:
    Grid(std::string_view id, int columns, const GridOptions& options = {});
    ~Grid();
    Grid(const Grid&) = delete;
    Grid& operator=(const Grid&) = delete;
    void end_row();

  private:
    bool open_ = false;
    bool pushed_padding_ = false;
};

struct ScrollOptions {
    float max_height = 0;  // 0: the rest of the available height
    bool horizontal = false;
};
class ScrollArea {
  public:
    ScrollArea(std::string_view id, const ScrollOptions& options = {});
    ~ScrollArea();
    ScrollArea(const ScrollArea&) = delete;
    ScrollArea& operator=(const ScrollArea&) = delete;

  private:
    ImVec2 start_;
};

// Panels split the application window; each takes its part of what earlier panels left in this
// frame, so draw them in the order left/top/bottom first, central last. A panel drawn after the
// central one takes its part of the same area and lies over the central panel there.
class Panel {
  public:
    static Panel left(std::string_view id, float width);
    static Panel right(std::string_view id, float width);
    static Panel top(std::string_view id, float min_height);
    static Panel bottom(std::string_view id, float height);
    static Panel central(std::string_view id = "central_panel");
    // A central panel whose content is laid out to fit it: no scroll bar, and the mouse wheel
    // is left to the items inside (a plot's own navigation).
    static Panel central_without_scrolling(std::string_view id = "central_panel");
    ~Panel();
    Panel(Panel&& other) noexcept;
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;
    Panel& operator=(Panel&&) = delete;
    // The panel's rectangle in screen coordinates.
    ImVec2 min() const { return min_; }
    ImVec2 max() const { return max_; }

  private:
    Panel(std::string_view id, ImVec2 min, ImVec2 max, bool measure_height, bool scrollable,
          bool is_central);
    bool active_ = true;
    ImVec2 min_, max_;
    bool measure_ = false;
    ImGuiID key_ = 0;
};

struct Shadow {
    ImVec2 offset{4, 8};
    float blur = 26;
    float spread = 20;
    Color color{0, 0, 0, 180};
};
struct WindowOptions {
    ImVec2 inner_margin{0, 0};  // left/right and top/bottom
    float rounding = 5;
    float stroke_width = 0;
    Color stroke{0, 0, 0, 0};
    std::optional<Color> fill{};  // default: the theme's window fill
    std::optional<Shadow> shadow{};
    ImVec2 offset{0, 0};        // from the centre of the application window
    ImVec2 default_size{0, 0};  // 0: fit the contents
    float max_height = 0;
};
// A floating window without title bar, anchored with its centre on the application window's
// centre (it cannot be moved), with frame, stroke, rounding and shadow.
class Window {
  public:
    Window(std::string_view id, const WindowOptions& options = {});
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
};

}  // namespace tarmel::ui
