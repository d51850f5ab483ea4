/*
 * Drives the immediate-mode widgets, layouts, panels and key handling through whole frames and
 * checks what came out. A test hands a UiDriver a body that captures the test's locals by
 * reference, so changing a local between frames changes what the next frame draws. Input helpers
 * such as click() and press() draw frames of their own, which is why their effect on captured
 * variables can be checked straight afterwards. Geometry, displayed text and enabled or checked
 * state are read from the item records that find() returns, and these describe the last frame
 * drawn, so a frame has to run before a change shows up in them.
 */
#include "ui/widgets.h"

#include "ui/detail.h"
#include "ui/images.h"
#include "ui/strip.h"
#include "ui_driver.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cmath>
#include <limits>
#include <set>

namespace tarmel::ui {
namespace {

using testing::UiDriver;

// A one-window frame: everything drawn by `body` sits in a central panel.
UiDriver::FrameFn in_panel(std::function<void()> body) {
    // The body is moved into the closure, so the returned function owns it and can be called for
    // frame after frame once in_panel() has returned.
    return [body = std::move(body)] {
        // Has to be a named local: the panel must stay open until body() has returned, and an
        // unnamed temporary would be destroyed before the body drew anything.
        Panel panel = Panel::central();
        body();
    };
}

// click() reports whether it found the item, not whether the item reacted. The disabled button
// therefore gives true with an unchanged counter, and only a label that was not drawn gives false.
TEST(UiButtons, ClickActsOnceAndDisabledButtonsIgnoreClicks) {
    int clicks = 0;
    bool disabled = false;
    UiDriver ui(in_panel([&] {
        // Built anew in each frame from the captured flag, so setting `disabled` in the test takes
        // effect at the next frame.
        DisabledScope scope(disabled);
        if (button("▶ Single", {.min_size = {100, 40}})) {
            ++clicks;
        }
    }));
    ui.run_frames(2);
    const ItemRecord* r = ui.find("▶ Single");
    ASSERT_NE(r, nullptr);
    // The minimum size is a lower bound, not an exact size: a longer text may make the button
    // larger, so the checks use "at least".
    EXPECT_GE(r->max.x - r->min.x, 100.0f);
    EXPECT_GE(r->max.y - r->min.y, 40.0f);
    ASSERT_TRUE(ui.click("▶ Single"));
    EXPECT_EQ(clicks, 1);

    disabled = true;
    // The record still holds the enabled state of the previous frame, so a frame must be drawn
    // before enabled() can report the new one.
    ui.run_frames(1);
    EXPECT_EQ(ui.enabled("▶ Single"), false);
    ASSERT_TRUE(ui.click("▶ Single"));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(ui.click("not drawn"));
}

// Both buttons carry the same text, so only the surrounding IdScope can keep their ids apart. With
// equal ids ImGui could not tell which of the two was pressed.
TEST(UiButtons, SameLabelInTwoIdScopesStaysDistinct) {
    int first = 0, second = 0;
    UiDriver ui(in_panel([&] {
        {
            IdScope id("background");
            if (button("🗑")) {
                ++first;
            }
        }
        {
            IdScope id("reference");
            if (button("🗑")) {
                ++second;
            }
        }
    }));
    ui.run_frames(2);
    // The index counts equal labels from zero in drawing order: 1 picks the button in the
    // "reference" scope, so only `second` may rise.
    ASSERT_TRUE(ui.click("🗑", 1));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_NE(ui.find("🗑", 0)->id, ui.find("🗑", 1)->id);
}

// The checkbox writes its bool itself, while selectable() and radio() only return true on a click
// and leave it to the caller to store the choice. Both groups share `mode`, so picking "Periodic"
// (2) leaves neither selectable chosen.
TEST(UiChoices, CheckboxSelectableAndRadioReportTheirState) {
    bool box = false;
    int mode = 0;
    UiDriver ui(in_panel([&] {
        checkbox("Save all data", box);
        if (selectable("Raw", mode == 0)) {
            mode = 0;
        }
        if (selectable("Transmission", mode == 1)) {
            mode = 1;
        }
        if (radio("Burst", mode == 0)) {
            mode = 0;
        }
        if (radio("Periodic", mode == 2)) {
            mode = 2;
        }
    }));
    ui.run_frames(2);
    EXPECT_EQ(ui.checked("Save all data"), false);
    ui.click("Save all data");
    EXPECT_TRUE(box);
    ui.click("Transmission");
    EXPECT_EQ(mode, 1);
    // The chosen state is passed in before the click is known, so the frame that handles the click
    // still draws the old choice. One more frame makes the records follow `mode`.
    ui.run_frames(1);
    EXPECT_EQ(ui.checked("Transmission"), true);
    EXPECT_EQ(ui.checked("Raw"), false);
    ui.click("Periodic");
    EXPECT_EQ(mode, 2);
    ui.run_frames(1);
    EXPECT_EQ(ui.checked("Periodic"), true);
}

// A hover text belongs to the item drawn just before it, so the order of calls in the body
// matters. The button has two texts for opposite states: the shortcut hint gives way to the reason
// while disabled, and "always there" shows in both states.
TEST(UiHoverTexts, ShownOnlyInTheirState) {
    bool disabled = false;
    UiDriver ui(in_panel([&] {
        DisabledScope scope(disabled);
        button("🕑 Band Monitoring");
        hover_text("Device missing x-axis", HoverWhen::WhileDisabled);
        shortcut_hint("Ctrl+F2");
        label("plain");
        hover_text("always there");
    }));
    ui.run_frames(2);
    EXPECT_EQ(ui.hover_text("🕑 Band Monitoring"), "Keyboard shortcut: Ctrl+F2");
    EXPECT_EQ(ui.hover_text("plain"), "always there");
    disabled = true;
    ui.run_frames(1);
    EXPECT_EQ(ui.hover_text("🕑 Band Monitoring"), "Device missing x-axis");
    EXPECT_EQ(ui.hover_text("plain"), "always there");
    // Not hovered: nothing shown, although the record says what hovering would show.
    ui.move_mouse({-100, -100});
    // Two separate fields: hover_shown says whether the text was on screen in that frame,
    // hover_text what would be shown. A check for visibility must not rely on hover_text alone.
    EXPECT_FALSE(ui.find("plain")->hover_shown);
    EXPECT_EQ(ui.find("plain")->hover_text, "always there");
}

// The widths are measured inside the frame, with the fonts the tooltip is expected to use, and are
// compared later with the extent of the tooltip window.
TEST(UiHoverTexts, KeyRowAfterCustomText) {
    float text_width = 0, key_width = 0, spacing = 0;
    UiDriver ui(in_panel([&] {
        selectable(" ⏴ ", true, {.font = {.size = 18}});
        hover_key("Hide", "Ctrl+H");
        text_width = ImGui::CalcTextSize("Hide").x;
        // CalcTextSize() measures with the current font, and the key is expected in the mono font,
        // so that font is pushed for this one measurement and popped again to keep the font stack
        // balanced.
        ImGui::PushFont(detail::imgui_font({.style = FontStyle::Mono}));
        key_width = ImGui::CalcTextSize("Ctrl+H").x;
        ImGui::PopFont();
        spacing = ImGui::GetStyle().ItemSpacing.x;
    }));
    ui.run_frames(2);
    // The record joins the two labels without a separator, so this string cannot show whether
    // there is a gap between them. The tooltip width below does that.
    EXPECT_EQ(ui.hover_text(" ⏴ "), "HideCtrl+H");

    // The key is a second label of the row, not glued to the text: "Hide" has no trailing blank.
    ImGui::SetCurrentContext(ui.context());
    // This is the name ImGui gives its first tooltip window internally. The lookup searches the
    // current context, so the driver's context has to be selected first.
    const ImGuiWindow* tooltip = ImGui::FindWindowByName("##Tooltip_00");
    ASSERT_NE(tooltip, nullptr);
    ASSERT_GT(spacing, 0.0f);
    // The distance from the cursor's start to its furthest point is the width of the content. If
    // the key followed the text directly, the extent would be short by one item spacing.
    EXPECT_GE(tooltip->DC.CursorMaxPos.x - tooltip->DC.CursorStartPos.x,
              text_width + spacing + key_width);
}

// One row of the clamp table: the value before drawing, the range, the value expected after one
// frame, and whether that first frame must report a change.
struct ClampCase {
    double value, min, max, expected;
    bool changed;
};

// Drawing alone pulls a value into its range, without any input: 50 in 1..10 becomes 10. NaN
// compares false with everything, so plain comparisons would let it through; here it must end at
// the minimum, as minus infinity does.
TEST(UiSliders, ClampTheirValueWheneverDrawn) {
    const ClampCase cases[] = {
        {5.0, 1.0, 10.0, 5.0, false},
        {0.5, 1.0, 10.0, 1.0, true},
        {50.0, 1.0, 10.0, 10.0, true},
        {std::numeric_limits<double>::quiet_NaN(), 1.0, 10.0, 1.0, true},
        {-std::numeric_limits<double>::infinity(), 1.0, 10.0, 1.0, true},
    };
    for (const ClampCase& c : cases) {
        // A working copy, because the slider writes to the variable it is given and the table is
        // const.
        double value = c.value;
        bool changed = false;
        UiDriver ui(in_panel(
            [&] { changed = slider("Exposure", value, c.min, c.max, {.suffix = " ms"}).changed; }));
        ui.run_frames(1);
        EXPECT_EQ(value, c.expected) << c.value;
        EXPECT_EQ(changed, c.changed) << c.value;
        // After the first frame the value is in range, for example 50 has become 10. Reporting a
        // change again would make callers react in every frame.
        ui.run_frames(1);
        EXPECT_FALSE(changed) << "a value inside the range is left alone";
    }
}

// Clamping works for signed and unsigned integers as well: 400 in -300..300 becomes 300, and 0 in
// 1..100 becomes 1. The displayed text includes the suffix, and one decimal turns 2.345 into
// "2.3".
TEST(UiSliders, IntegerSlidersClampAndShowSuffixAndDecimals) {
    std::int32_t offset = 400;
    std::uint32_t averages = 0;
    double gain = 2.345;
    UiDriver ui(in_panel([&] {
        slider("Offset", offset, -300, 300, {.suffix = " mV"});
        slider("Averages", averages, 1u, 100u, {.logarithmic = true});
        slider("Gain", gain, 1.0, 5.0, {.suffix = " V/V", .decimals = 1});
    }));
    ui.run_frames(2);
    EXPECT_EQ(offset, 300);
    EXPECT_EQ(averages, 1u);
    EXPECT_EQ(ui.find("Offset")->value, "300 mV");
    EXPECT_EQ(ui.find("Gain")->value, "2.3 V/V");
    EXPECT_EQ(ui.find("Averages")->value, "1");
}

// The limit lies above the 32-bit maximum of 4294967295. Cut to 32 bits, 5000000000 would become
// 705032704, so both the stored value and the text prove that the full width is kept and that no
// digits are lost to rounding or an exponent.
TEST(UiSliders, SixtyFourBitCountsClampAndShowAllTheirDigits) {
    std::uint64_t count = 0;
    std::uint64_t big = 9'000'000'000ull;
    UiDriver ui(in_panel([&] {
        slider("count", count, 1ull, 200000ull, {.logarithmic = true});
        slider("big", big, 1ull, 5'000'000'000ull);
    }));
    ui.run_frames(2);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(big, 5'000'000'000ull);
    EXPECT_EQ(ui.find("big")->value, "5000000000");
}

// With a minimum of 10 and a maximum of 1 no value fits, and clamping would overwrite the 7 with
// one of the limits. The slider must leave the value alone and refuse input instead.
TEST(UiSliders, EmptyRangeLeavesTheValueAndDisablesTheSlider) {
    double value = 7.0;
    UiDriver ui(in_panel([&] { slider("broken", value, 10.0, 1.0); }));
    ui.run_frames(2);
    EXPECT_EQ(value, 7.0);
    EXPECT_EQ(ui.enabled("broken"), false);
}

TEST(UiSliders, DraggingTheBarWritesTheValueBack) {
    double value = 0.0;
    UiDriver ui(in_panel([&] { slider("s", value, 0.0, 100.0, {.width = 200}); }));
    ui.run_frames(2);
    const ItemRecord* r = ui.find("s");
    ASSERT_NE(r, nullptr);
    // The bar is the left part of the item; drag to its right end.
    ui.drag({r->min.x + 5, r->center().y}, {r->min.x + 260, r->center().y});
    // The drag ends 260 points from the item's left edge, well past the 200-point bar, so the
    // value has to stop at exactly the maximum rather than run beyond it.
    EXPECT_DOUBLE_EQ(value, 100.0);
}

// A number typed into a field reaches the program only when the edit ends, whichever kind of
// number field it is and however the edit ends; dragging still writes as it moves.
TEST(UiNumberFields, TypedNumbersApplyWhenTheEditEnds) {
    // The ways an edit can finish. Enter, Tab and a click elsewhere apply the typed number, Escape
    // drops it.
    enum class End { Enter, Tab, ClickElsewhere, Escape };
    struct Case {
        const char* field;
        End end;
        const char* typed;
        double expected;  // the field's value afterwards (it starts at 7)
    };
    const Case cases[] = {
        {"real", End::Enter, "40", 40.0},
        {"count", End::Enter, "40", 40.0},
        {"drag", End::Enter, "40", 40.0},
        {"real", End::Tab, "40", 40.0},
        {"count", End::Tab, "40", 40.0},
        {"drag", End::Tab, "40", 40.0},
        {"real", End::ClickElsewhere, "40", 40.0},
        {"drag", End::ClickElsewhere, "40", 40.0},
        {"real", End::Escape, "40", 7.0},
        {"drag", End::Escape, "40", 7.0},
        // Clamped into the range when it is written, like any drawn value.
        {"real", End::Enter, "500", 100.0},
        {"count", End::Enter, "500", 100.0},
        {"drag", End::Enter, "500", 100.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.field << " " << static_cast<int>(c.end) << " " << c.typed);
        double real = 7.0, drag = 7.0, next = 0.0;
        std::uint64_t count = 7;
        int changes = 0;
        UiDriver ui(in_panel([&] {
            // Adds up the changed flags over all frames, so a field that reported its change in
            // two frames would be counted twice and fail the check for exactly one.
            changes += slider("real", real, 1.0, 100.0, {.decimals = 1}).changed;
            changes += slider("count", count, 1ull, 100ull).changed;
            changes += drag_value("drag", drag, {.speed = 1, .min = 1, .max = 100}).changed;
            // Takes the keyboard focus when Tab leaves "drag". It must still be 0 at the end, so
            // neither the focus nor the typed text may write to it.
            drag_value("next", next, {.speed = 1, .min = 0, .max = 10});
            button("elsewhere");
        }));
        auto value = [&] {
            // A string_view compares the characters; comparing the const char* directly would
            // compare addresses.
            const std::string_view f = c.field;
            return f == "real" ? real : f == "count" ? static_cast<double>(count) : drag;
        };
        ui.run_frames(2);
        ASSERT_TRUE(ui.open_number_entry(c.field));
        // Typed one character at a time with frames between, because a half-typed number is often
        // valid itself: "40" passes through 4 and "500" through 5 and 50, all inside the range. A
        // field that wrote at once would show one of these here.
        for (const char ch : std::string_view(c.typed)) {
            ui.type_text(std::string(1, ch));
            ui.run_frames(2);
            EXPECT_EQ(value(), 7.0) << "applied while typing";
        }
        EXPECT_EQ(changes, 0);
        switch (c.end) {
            case End::Enter:
                ui.press(Key::Enter);
                break;
            case End::Tab:
                ui.press(Key::Tab);
                break;
            case End::ClickElsewhere:
                ASSERT_TRUE(ui.click("elsewhere"));
                break;
            case End::Escape:
                ui.press(Key::Escape);
                break;
        }
        ui.run_frames(2);
        EXPECT_EQ(value(), c.expected);
        // An expected 7 marks the Escape cases, where nothing is written. In the others there is
        // exactly one report, also when the typed number is clamped on the way.
        EXPECT_EQ(changes, c.expected == 7.0 ? 0 : 1);
        // The three fields start at 7 each, so the two untouched ones contribute 14. Typing 40
        // gives 54, and typing 500, clamped to 100, gives 114. These whole numbers are exact in a
        // double, so plain equality is fine.
        EXPECT_EQ(real + drag + static_cast<double>(count), 14.0 + c.expected)
            << "only the edited field changed";
        EXPECT_EQ(next, 0.0);
    }
}

// A pending entry must not outlive its field. Hiding the field drops it, showing the field again
// does not bring it back, and a later Enter finds nothing to apply.
TEST(UiNumberFields, AnEntryLeftByHidingTheFieldIsDropped) {
    double value = 7.0;
    bool shown = true;
    UiDriver ui(in_panel([&] {
        if (shown) {
            slider("real", value, 1.0, 100.0, {.decimals = 1});
        }
    }));
    ui.run_frames(2);
    ASSERT_TRUE(ui.open_number_entry("real"));
    ui.type_text("40");
    // The field has to be missing from drawn frames; flipping the flag back without a frame
    // between would leave the edit open.
    shown = false;
    ui.run_frames(2);
    shown = true;
    ui.run_frames(2);
    EXPECT_EQ(value, 7.0);
    ui.press(Key::Enter);
    EXPECT_EQ(value, 7.0);
}

// The counterpart to typed numbers: a drag is applied in each frame of the movement, so the value
// is checked with the button still held down.
TEST(UiNumberFields, DraggingWritesWhileThePointerMoves) {
    double value = 0.0;
    UiDriver ui(in_panel([&] { slider("s", value, 0.0, 100.0, {.width = 200}); }));
    ui.run_frames(2);
    const ItemRecord* r = ui.find("s");
    ASSERT_NE(r, nullptr);
    // The record lives only until the next frame.
    const float x = r->min.x, y = r->center().y;
    ui.move_mouse({x + 5, y});
    ui.mouse_down();
    ui.move_mouse({x + 100, y});
    ui.move_mouse({x + 105, y});
    // The pointer is 105 points into a 200-point bar, roughly half of the range. The bound of 30
    // leaves room for the width of the grab, so the test does not depend on its exact size.
    EXPECT_GT(value, 30.0) << "before the button is released";
    ui.mouse_up();
}

// The two values limit each other and keep a distance of at least 100. The limits are computed
// anew in each frame from the current values.
TEST(UiDragValues, KeepTheValueInsideTheirLimits) {
    double lo = -20000.0, hi = 70000.0;
    UiDriver ui(in_panel([&] {
        drag_value("min", lo, {.speed = 100, .min = -10000, .max = hi - 100});
        // Drawn after "min", so its lower limit uses the value already clamped in this frame: `lo`
        // has gone from -20000 to -10000, the range is -9900 to 65536, and 70000 becomes 65536.
        drag_value("max", hi, {.speed = 100, .min = lo + 100, .max = 65536});
    }));
    ui.run_frames(1);
    EXPECT_EQ(lo, -10000.0);
    EXPECT_EQ(hi, 65536.0);
    const ItemRecord* r = ui.find("max");
    // The coordinates are read from the record before the drag draws new frames. Moving left must
    // lower the value; how far is left open, only the limit against `lo` is checked.
    ui.drag(r->center(), {r->center().x - 30, r->center().y});
    EXPECT_LT(hi, 65536.0);
    EXPECT_GE(hi, lo + 100);
}

TEST(UiTextFields, TypingWritesTheTextAndFocusIsReported) {
    std::string name;
    bool focused = false;
    bool changed = false;
    UiDriver ui(in_panel([&] {
        const Response r = text_field("file_name", name, {.hint = "enter file name", .width = 150});
        focused = r.has_focus;
        // The change is reported only in the frame of the edit, so it is collected over the
        // frames, while `focused` simply keeps the answer of the last one.
        changed = changed || r.changed;
    }));
    ui.run_frames(2);
    EXPECT_FALSE(focused);
    const ItemRecord* field = ui.find("file_name");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->max.x - field->min.x, 150.0f);
    ui.click("file_name");
    EXPECT_TRUE(focused);
    // The μ takes two bytes in UTF-8, so this also shows that characters outside ASCII reach the
    // string unbroken.
    ui.type_text("spectrum μm");
    ui.run_frames(1);
    EXPECT_EQ(name, "spectrum μm");
    EXPECT_TRUE(changed);
    EXPECT_EQ(ui.find("file_name")->value, "spectrum μm");
}

TEST(UiCollapsing, ForcedStateWinsEveryFrameOtherwiseTheUserChooses) {
    // Empty means the user's clicks decide. A value overrides them for as long as it is set.
    std::optional<bool> force;
    bool body_drawn = false;
    UiDriver ui(in_panel([&] {
        body_drawn = collapsing("Advanced settings", force);
        if (body_drawn) {
            label("inside");
        }
    }));
    ui.run_frames(2);
    EXPECT_FALSE(body_drawn) << "closed at first";
    ui.click("Advanced settings");
    EXPECT_TRUE(body_drawn);
    EXPECT_EQ(ui.checked("Advanced settings"), true);
    force = false;
    ui.run_frames(1);
    EXPECT_FALSE(body_drawn);
    ui.click("Advanced settings");
    EXPECT_FALSE(body_drawn) << "a forced state ignores clicks";
    force = true;
    ui.run_frames(1);
    EXPECT_TRUE(body_drawn);
}

// Although a click cannot open a header that is forced closed, the caller still learns of it and
// can change the forced state itself. The report lasts one frame: the next one sets `clicked` back
// to false.
TEST(UiCollapsing, AForcedHeaderReportsItsClicks) {
    bool clicked = false;
    UiDriver ui(in_panel([&] { clicked = collapsing_section("Periodic", false).header_clicked; }));
    ui.run_frames(2);
    EXPECT_FALSE(clicked);
    ASSERT_TRUE(ui.click("Periodic"));
    EXPECT_TRUE(clicked);
    EXPECT_EQ(ui.checked("Periodic"), false) << "the forced state still wins";
    ui.run_frames(1);
    EXPECT_FALSE(clicked);
}

TEST(UiCombo, OpensSelectsEntriesAndReportsRightClicksOnItsFace) {
    int unit = 1;
    bool wavelengths = false;
    int right_clicks = 0;
    const char* names[] = {"Wavelength [μm]", "Pixel", "Wavelength [cm⁻¹]"};
    UiDriver ui(in_panel([&] {
        // The face text is chosen before the entries run, so a new choice shows on the face in the
        // following frame.
        Combo combo("x-axis-unit", names[unit], {.width = 150});
        if (combo.right_clicked()) {
            ++right_clicks;
        }
        // True only while the list is open, so the entries are drawn, and recorded, just in those
        // frames. That is why finding no "Pixel" later means the list is closed.
        if (combo) {
            if (combo_entry("Pixel", unit == 1)) {
                unit = 1;
            }
            // The third argument says whether the entry is enabled. The hover text below attaches
            // to this entry and explains why it cannot be chosen.
            if (combo_entry("Wavelength [μm]", unit == 0, wavelengths)) {
                unit = 0;
            }
            hover_text("Missing device x-axis", HoverWhen::WhileDisabled);
        }
    }));
    ui.run_frames(2);
    EXPECT_EQ(ui.find("x-axis-unit")->value, "Pixel");
    ui.right_click("x-axis-unit");
    EXPECT_EQ(right_clicks, 1);
    EXPECT_EQ(ui.find("Pixel"), nullptr) << "a right click does not open the list";

    ui.click("x-axis-unit");
    ASSERT_NE(ui.find("Wavelength [μm]"), nullptr);
    EXPECT_EQ(ui.enabled("Wavelength [μm]"), false);
    EXPECT_EQ(ui.hover_text("Wavelength [μm]"), "Missing device x-axis");
    ui.click("Wavelength [μm]");
    EXPECT_EQ(unit, 1) << "disabled entries ignore clicks";

    wavelengths = true;
    ui.run_frames(1);
    // The list may have stayed open after the click on the disabled entry. The face is clicked
    // only if the entry is gone, since another click on an open combo could close it.
    if (ui.find("Wavelength [μm]") == nullptr) {
        ui.click("x-axis-unit");
    }
    ui.click("Wavelength [μm]");
    EXPECT_EQ(unit, 0);
}

TEST(UiLabels, StylesDrawAndReportClicks) {
    int link_clicks = 0;
    UiDriver ui(in_panel([&] {
        label("App Version: 1.0.2", {.size = 15, .bold = true});
        label("No file selected", {.italic = true, .weak = true});
        label(std::string(75, ' '), {.strike = true});
        label("Keyboard shortcut: ");
        label("Ctrl+S", {.code = true});
        label("  🔵", {.size = 24, .strong = true, .color = rgb(39, 201, 153)});
        if (link("Read the release notes")) {
            ++link_clicks;
        }
    }));
    ui.run_frames(2);
    const ItemRecord* rule = ui.find(std::string(75, ' '));
    ASSERT_NE(rule, nullptr);
    EXPECT_GT(rule->max.x - rule->min.x, 75.0f) << "a rule of 75 blanks has the blanks' width";
    const ItemRecord* dot = ui.find("  🔵");
    ASSERT_NE(dot, nullptr);
    // A font size of 24 must give an item at least that tall, which would fail if the size were
    // ignored.
    EXPECT_GE(dot->max.y - dot->min.y, 24.0f);
    ui.click("Read the release notes");
    EXPECT_EQ(link_clicks, 1);
    // A plain label can be clicked by the driver but does not react, so the link's counter has to
    // stay at 1.
    ui.click("No file selected");
    EXPECT_EQ(link_clicks, 1);
}

TEST(UiCursor, LastRequestOfTheFrameWinsAndResetsNextFrame) {
    bool help = true;
    UiDriver ui(in_panel([&] {
        if (help) {
            set_cursor(Cursor::Help);
        }
    }));
    ui.run_frames(1);
    EXPECT_EQ(requested_cursor(), Cursor::Help);
    // With no request in a frame the cursor falls back to the default, so code that wants a
    // special cursor must ask for it in each frame.
    help = false;
    ui.run_frames(1);
    ImGui::SetCurrentContext(ui.context());
    EXPECT_EQ(requested_cursor(), Cursor::Default);
}

TEST(UiLayouts, RightToLeftPutsTheFirstItemAtTheRightEdge) {
    ImVec2 panel_max;
    UiDriver ui([&] {
        Panel top = Panel::top("top_panel", 25);
        panel_max = top.max();
        // Declared after the panel, so it is destroyed first and the row ends while its panel is
        // still open.
        Layout row = Layout::right_to_left();
        // In a right-to-left row a leading space moves the first item away from the right edge.
        // The item must therefore end more than 10 points from the edge, and less than 40.
        space(10);
        label("first");
        spinner();
        label("Waiting for device");
    });
    ui.run_frames(3);
    const ItemRecord* first = ui.find("first");
    const ItemRecord* waiting = ui.find("Waiting for device");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(waiting, nullptr);
    EXPECT_GT(first->min.x, waiting->max.x);
    EXPECT_LT(first->max.x, panel_max.x - 10);
    EXPECT_GT(first->max.x, panel_max.x - 40);
    EXPECT_NEAR(first->min.y, waiting->min.y, 1.0f);
}

TEST(UiLayouts, RightToLeftRowInsideARowFillsTheRest) {
    UiDriver ui([&] {
        Panel top = Panel::top("top_panel", 25);
        Layout bar = Layout::horizontal("bar");
        selectable("📌 Main Panel", true);
        selectable("❔ About", false);
        // Opened inside the horizontal row and given what remains of it, so the status text shares
        // the tabs' line but is aligned to the far edge.
        Layout status = Layout::right_to_left("status");
        space(10);
        label("Waiting for device");
    });
    ui.run_frames(3);
    const ItemRecord* tab = ui.find("📌 Main Panel");
    const ItemRecord* waiting = ui.find("Waiting for device");
    ASSERT_NE(waiting, nullptr);
    EXPECT_NEAR(waiting->min.y, tab->min.y, 1.0f) << "same row";
    // Centred items sit at x = 640 in these tests, so the display is 1280 points wide and 1000
    // lies in its last quarter.
    EXPECT_GT(waiting->min.x, 1000.0f) << "at the right edge";
}

TEST(UiLayouts, HorizontalRowsAndCentredColumns) {
    UiDriver ui(in_panel([&] {
        {
            // The inner braces end the row before the centred column starts; otherwise the button
            // would be laid out inside the row.
            Layout row = Layout::horizontal();
            space(30);
            label("Raw");
            label("Transmission");
        }
        Layout column = Layout::top_down_centered();
        button("centre");
    }));
    ui.run_frames(3);
    const ItemRecord* raw = ui.find("Raw");
    const ItemRecord* tr = ui.find("Transmission");
    EXPECT_NEAR(raw->min.y, tr->min.y, 1.0f);
    EXPECT_GT(tr->min.x, raw->max.x);
    EXPECT_GE(raw->min.x, 30.0f);
    const ItemRecord* c = ui.find("centre");
    EXPECT_NEAR(c->center().x, 640.0f, 12.0f);
}

TEST(UiLayouts, AVerticalGroupTakesOneGridCell) {
    UiDriver ui(in_panel([&] {
        Grid grid("grid", 2);
        label("Modes:");
        {
            // Its scope closes before end_row(), so the two labels and the space between them
            // count as a single cell. Without the group, "second" would move on to another cell.
            Layout column = Layout::vertical();
            label("first");
            space(20);
            label("second");
        }
        grid.end_row();
        label("next row");
    }));
    ui.run_frames(3);
    const ItemRecord *modes = ui.find("Modes:"), *first = ui.find("first"),
                     *second = ui.find("second"), *next = ui.find("next row");
    EXPECT_NEAR(first->min.y, modes->min.y, 1.0f);
    EXPECT_GT(first->min.x, modes->max.x);
    EXPECT_NEAR(second->min.x, first->min.x, 1.0f);
    EXPECT_GE(second->min.y - first->max.y, 20.0f);
    // The height of the row has to come from the whole group, not from its first label, or the
    // next row would overlap "second".
    EXPECT_GT(next->min.y, second->max.y);
    EXPECT_NEAR(next->min.x, modes->min.x, 1.0f);
}

TEST(UiPointer, MovingAndEnabledHere) {
    // The two enabled flags start at the opposite of what is expected, so a body that never ran
    // could not pass.
    bool moving = false, enabled_inside = true, enabled_outside = false;
    UiDriver ui(in_panel([&] {
        moving = pointer_moving();
        enabled_outside = enabled_here();
        // Takes effect from here to the end of the body, which is why `enabled_outside` is read
        // before it.
        DisabledScope disabled(true);
        enabled_inside = enabled_here();
    }));
    ui.run_frames(2);
    EXPECT_FALSE(moving);
    EXPECT_TRUE(enabled_outside);
    EXPECT_FALSE(enabled_inside);
    ui.move_mouse({100, 100});
    ui.move_mouse({120, 100});
    EXPECT_TRUE(moving);
    // A frame without new movement must clear the state, even though the pointer stays at its new
    // place.
    ui.run_frames(1);
    EXPECT_FALSE(moving);
}

TEST(UiLayouts, SpaceAfterTheLastItemWidensTheRow) {
    UiDriver ui(in_panel([&] {
        Grid grid("grid", 2);
        {
            Layout row = Layout::horizontal("spaced");
            button("Clear All");
            // Nothing follows in the row, so the space can show only in the width of the cell: the
            // next column must begin at least 35 points after the button.
            space(35);
        }
        label("after");
    }));
    ui.run_frames(3);
    // From here on `button` names the record and hides the widget function of the same name.
    const ItemRecord *button = ui.find("Clear All"), *after = ui.find("after");
    EXPECT_GE(after->min.x - button->max.x, 35.0f);
}

TEST(UiLayouts, CenteredBlockSitsInTheMiddleOfTheArea) {
    UiDriver ui([&] {
        Window w("notice", {.default_size = {400, 300}});
        Layout block = Layout::centered();
        space(30);
        label("New Update Available", {.size = 15, .bold = true});
        button("Close", {.min_size = {120, 25}});
    });
    ui.run_frames(4);
    const ItemRecord* title = ui.find("New Update Available");
    const ItemRecord* close = ui.find("Close");
    ASSERT_NE(close, nullptr);
    EXPECT_NEAR(title->center().x, 640.0f, 2.0f);
    EXPECT_NEAR(close->center().x, 640.0f, 2.0f);
    // Block from the top of the 30-point space to the button's bottom, centred on the window.
    const float block_top = title->min.y - 30.0f - ImGui::GetStyle().ItemSpacing.y;
    // The display is 800 points high, so its middle is at 400. The wider tolerance allows for
    // spacing around the block.
    EXPECT_NEAR((block_top + close->max.y) * 0.5f, 400.0f, 8.0f);
}

// A final space belongs to the block: what follows it starts below, and a block centred along the
// height is centred with that space included.
TEST(UiLayouts, SpaceAfterTheLastItemOfAColumnIsKept) {
    const float spacing = 8;  // ImGui's stock item spacing, set here so the sums below are exact
    struct Case {
        const char* name;
        // All three factories share this signature, so one body can test them. A call through a
        // pointer cannot use default arguments, hence the explicit name at the call.
        Layout (*make)(std::string_view);
    };
    const Case cases[] = {{"vertical", &Layout::vertical},
                          {"top-down centred", &Layout::top_down_centered},
                          {"centred", &Layout::centered}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiDriver ui(in_panel([&] {
            // Pushed and popped within the body, because ImGui's style stack must be balanced in
            // each frame. The pop comes after "after", so the gap in front of that label uses the
            // same spacing.
            ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(spacing, spacing));
            {
                Layout block = c.make("block");
                label("last");
                space(20);
            }
            // Expected at 8 + 20 + 8 = 36 points below "last". If the block ended at its last
            // item, the 20-point space would be lost and the gap would be clearly smaller.
            label("after");
            ImGui::PopStyleVar();
        }));
        ui.run_frames(3);
        const ItemRecord *last = ui.find("last"), *after = ui.find("after");
        ASSERT_NE(after, nullptr);
        // The item spacing before the space, the space, the spacing before "after".
        EXPECT_NEAR(after->min.y - last->max.y, spacing + 20 + spacing, 0.5f);
    }
}

TEST(UiLayouts, CentredBlockIsCentredWithItsFinalSpace) {
    UiDriver ui([&] {
        Window w("notice", {.default_size = {400, 300}});
        Layout block = Layout::centered();
        space(30);
        label("New Update Available", {.size = 15, .bold = true});
        button("Close", {.min_size = {120, 25}});
        space(20);
    });
    ui.run_frames(4);
    const ItemRecord* title = ui.find("New Update Available");
    const ItemRecord* close = ui.find("Close");
    ASSERT_NE(close, nullptr);
    // From the top of the first space to the bottom of the last one, after the item spacing.
    const float block_top = title->min.y - 30.0f;
    const float block_bottom = close->max.y + ImGui::GetStyle().ItemSpacing.y + 20.0f;
    // If the final space were left out of the centring, the block would sit at least 10 points too
    // low by this measure, half of the 20-point space, far outside the tolerance of 1.
    EXPECT_NEAR((block_top + block_bottom) * 0.5f, 400.0f, 1.0f);
}

// Labels fill the cells from left to right without naming a column. A row may end early: after "c"
// the second cell stays empty and "d" starts again in the first column.
TEST(UiGrids, ItemsFillCellsRowByRowWithMinimumWidth) {
    UiDriver ui(in_panel([&] {
        Grid grid("grid", 2, {.min_column_width = 120, .spacing = {15, 4}, .striped = true});
        label("a");
        label("b");
        grid.end_row();
        label("c");
        grid.end_row();
        label("d");
        label("e");
    }));
    ui.run_frames(3);
    const ItemRecord *a = ui.find("a"), *b = ui.find("b"), *c = ui.find("c"), *e = ui.find("e");
    EXPECT_NEAR(a->min.y, b->min.y, 1.0f);
    // The minimum width applies to the column, so it is measured from one column's start to the
    // next, although the label "a" is much narrower.
    EXPECT_GE(b->min.x - a->min.x, 120.0f);
    EXPECT_NEAR(c->min.x, a->min.x, 1.0f);
    EXPECT_GT(c->min.y, a->max.y);
    EXPECT_NEAR(e->min.x, b->min.x, 1.0f);
}

// Each panel takes its strip from what the earlier ones left, so the order of the scopes decides
// the layout. Relative to the left edge of the icon panel, the central one starts at 52 + 345 =
// 397.
TEST(UiPanels, TakeExactSizesInDrawingOrder) {
    ImVec2 icon_min, icon_max, settings_min, settings_max, central_min, top_max;
    UiDriver ui([&] {
        {
            Panel top = Panel::top("top", 25);
            top_max = top.max();
            label("tabs");
        }
        {
            Panel icons = Panel::left("First_left_panel_1", 52);
            icon_min = icons.min();
            icon_max = icons.max();
        }
        {
            Panel settings = Panel::left("First_left_panel", 345);
            settings_min = settings.min();
            settings_max = settings.max();
        }
        // Comes last because it takes whatever area remains; its edges must meet the neighbouring
        // panels exactly, without a gap or an overlap.
        Panel central = Panel::central();
        central_min = central.min();
    });
    ui.run_frames(3);
    EXPECT_GE(top_max.y, 25.0f);
    EXPECT_EQ(icon_min.y, top_max.y);
    EXPECT_EQ(icon_max.x - icon_min.x, 52.0f);
    EXPECT_EQ(settings_min.x, icon_max.x);
    EXPECT_EQ(settings_max.x - settings_min.x, 345.0f);
    EXPECT_EQ(central_min.x, settings_max.x);
    EXPECT_EQ(central_min.y, top_max.y);
}

TEST(UiPanels, BottomPanelAndScrollArea) {
    ImVec2 bottom_min, central_max;
    UiDriver ui([&] {
        {
            Panel bottom = Panel::bottom("about_bottom", 800.0f / 3);
            bottom_min = bottom.min();
        }
        Panel central = Panel::central();
        central_max = central.max();
        ScrollArea scroll("scroll", {.max_height = 100});
        for (int i = 0; i < 30; ++i) {
            label("row " + std::to_string(i));
        }
    });
    ui.run_frames(3);
    // The panel is 266.67 points high on an 800-point display, so its top lies near 533.33. The
    // small tolerance covers rounding of the fraction.
    EXPECT_NEAR(bottom_min.y, 800.0f - 800.0f / 3, 0.01f);
    EXPECT_EQ(central_max.y, bottom_min.y);
    const ItemRecord* first = ui.find("row 0");
    // Rows outside the visible part are still recorded with their full positions, which is how the
    // content can measure taller than the 100-point area.
    const ItemRecord* last = ui.find("row 29");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_GT(last->min.y - first->min.y, 100.0f) << "the content is taller than the area";
    EXPECT_FALSE(ui.hover_text("row 29").has_value() && ui.find("row 29")->hovered)
        << "rows below the visible area cannot be hovered";
}

TEST(UiPanels, PanelAddedAfterTheCentralOneLiesOverIt) {
    bool with_bottom = false;
    int clicks = 0;
    UiDriver ui([&] {
        {
            Panel central = Panel::central();
            space(700);  // into the area the bottom panel takes
            if (button("under")) {
                ++clicks;
            }
        }
        if (with_bottom) {
            Panel bottom = Panel::bottom("footer", 200);
            label("over");
        }
    });
    ui.run_frames(2);
    ASSERT_TRUE(ui.click("under"));
    EXPECT_EQ(clicks, 1);
    // Created after the central panel's window, the bottom panel must still end up on top.
    with_bottom = true;
    ui.run_frames(2);
    // The footer covers y from 600 to 800, so this makes sure that the button really lies beneath
    // it before the click is tried.
    ASSERT_GE(ui.find("under")->min.y, 600.0f);
    // Returns true because the button was drawn and has a record; the click itself goes to
    // whichever window is on top at that point.
    ASSERT_TRUE(ui.click("under"));
    EXPECT_EQ(clicks, 1) << "the click lands on the panel that lies over the button";
}

// No position or size is given, so the window has to fit its content and place itself in the
// middle. Inside it the items stay left-aligned, hence the equal left edges.
TEST(UiWindows, AnchoredAtTheCentre) {
    UiDriver ui([&] {
        Window w("exit_confirmation", {.inner_margin = {35, 30},
                                       .stroke_width = 3,
                                       .stroke = rgb(206, 206, 206),
                                       .shadow = Shadow{}});
        label("Are you sure you want to exit?");
        button("Close Program", {.min_size = {80, 25}});
    });
    ui.run_frames(3);
    const ItemRecord* text = ui.find("Are you sure you want to exit?");
    ASSERT_NE(text, nullptr);
    EXPECT_NEAR(text->center().x, 640.0f, 5.0f);
    EXPECT_NEAR(ui.find("Close Program")->min.x, text->min.x, 1.0f);
}

TEST(UiStrips, CellsGetTheirRelativeShareAndEmptyCellsStayEmpty) {
    ImVec2 plot_min, plot_max, help_min;
    bool first_cell_ran = false;
    UiDriver ui([&] {
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize({1000, 600});
        // ImGui takes the window padding at Begin(), so this push must come first. With no
        // padding, spacing or title bar the strip gets the full 600 points and the shares can be
        // computed directly.
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
        ImGui::Begin("strip", nullptr, ImGuiWindowFlags_NoDecoration);
        {
            // Of 600 points the cells get 18, 540 and 42, so the second starts at 18 and the third
            // at 18 + 540 = 558.
            Strip strip("inner", StripDirection::TopToBottom, {0.03f, 0.9f, 0.07f});
            // An empty cell still has to be called for, since it uses up its share; without it the
            // next cell would take the first 18 points.
            strip.empty();
            strip.cell([&] {
                first_cell_ran = true;
                plot_min = ImGui::GetCursorScreenPos();
                plot_max = ImVec2(plot_min.x + ImGui::GetContentRegionAvail().x,
                                  plot_min.y + ImGui::GetContentRegionAvail().y);
            });
            strip.cell([&] { help_min = ImGui::GetCursorScreenPos(); });
        }
        ImGui::End();
        ImGui::PopStyleVar(2);
    });
    ui.run_frames(2);
    EXPECT_TRUE(first_cell_ran);
    EXPECT_NEAR(plot_min.y, 18.0f, 1.0f);
    EXPECT_NEAR(plot_max.y - plot_min.y, 540.0f, 2.0f);
    EXPECT_NEAR(help_min.y, 558.0f, 1.0f);
}

TEST(UiStrips, CellsDoNotClipUnlessAskedTo) {
    // A button placed below its cell (like the unit row under a plot) is usable in a plain cell
    // and cut off in a clipping one.
    for (const bool clip : {false, true}) {
        int clicks = 0;
        ImVec2 avail;
        UiDriver ui([&] {
            Panel central = Panel::central();
            Strip strip("strip", StripDirection::TopToBottom, {0.5f, 0.5f}, -1, clip);
            strip.cell([&] {
                avail = ImGui::GetContentRegionAvail();
                const ImVec2 p = ImGui::GetCursorScreenPos();
                // Starts 20 points below the bottom of the cell and is 15 points high, so the
                // button in it lies entirely outside the cell that draws it.
                Region below("unit_row", ImVec2(p.x + 100, p.y + avail.y + 20),
                             ImVec2(p.x + 350, p.y + avail.y + 35));
                if (button("Reset", {.min_size = {80, 5}})) {
                    ++clicks;
                }
            });
            strip.empty();
        });
        ui.run_frames(2);
        // Two equal shares of (784 - 4) points give 390 each, with or without clipping: the flag
        // must not change the layout, only what can be seen and clicked.
        EXPECT_NEAR(avail.y, (784.0f - 4.0f) * 0.5f, 2.0f) << clip;
        ui.click("Reset");
        EXPECT_EQ(clicks, clip ? 0 : 1) << clip;
    }
}

// A count divided by a zero total gives infinity or NaN, and fractions can also fall outside 0 to
// 1. The bar must still draw and keep its record in each case.
TEST(UiIndicators, ProgressBarSurvivesBadFractionsAndRecordsItsText) {
    const float fractions[] = {0.5f, std::nanf(""), -1.0f, 7.0f,
                               std::numeric_limits<float>::infinity()};
    for (float f : fractions) {
        UiDriver ui(in_panel([&] {
            progress_bar(f, "3 / 0", true);
            spinner();
        }));
        ui.run_frames(2);
        const ItemRecord* bar = ui.find("3 / 0");
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->kind, "progress");
    }
}

// The text follows the filled part until it reaches the bar's end; an animated bar keeps that end
// for its spinner, and the text stops short of it.
TEST(UiIndicators, ProgressTextStaysInsideTheBarAndClearOfTheSpinner) {
    // Includes both ends and values just before the full bar, where text that follows the filled
    // part would first run over the edge or into the spinner.
    const float fractions[] = {0.0f, 0.3f, 0.5f, 0.9f, 0.9998f, 1.0f};
    for (const bool animate : {false, true}) {
        for (const float f : fractions) {
            SCOPED_TRACE(::testing::Message() << "fraction " << f << ", animated " << animate);
            UiDriver ui(in_panel([&] { progress_bar(f, "50000 / 50000", animate, 125); }));
            ui.run_frames(2);
            const ItemRecord* bar = ui.find("50000 / 50000");
            // The bar and the text drawn on it are recorded under the same string, the bar first,
            // so index 1 is the text.
            const ItemRecord* text = ui.find("50000 / 50000", 1);
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(bar->kind, "progress");
            EXPECT_EQ(text->kind, "label");
            EXPECT_GE(text->min.x, bar->min.x);
            EXPECT_LE(text->max.x, bar->max.x);
            const ItemRecord* spinner = ui.find("", 0);
            if (!animate) {
                EXPECT_EQ(spinner, nullptr);
                // Without animation there is no spinner record, and the checks below would go
                // through a null pointer.
                continue;
            }
            ASSERT_NE(spinner, nullptr);
            EXPECT_EQ(spinner->kind, "spinner");
            EXPECT_LE(spinner->max.x, bar->max.x);
            EXPECT_LE(text->max.x, spinner->min.x);
        }
    }
}

TEST(UiImages, PlaceholdersHaveTheImageSize) {
    UiDriver ui(in_panel([&] {
        image("bytes://images/warning.png", {40, 40}, 5);
        image("bytes://images/logo_transp.png");
        image("bytes://images/missing.png", {20, 20});
    }));
    ui.run_frames(2);
    const ItemRecord* logo = ui.find("bytes://images/logo_transp.png");
    ASSERT_NE(logo, nullptr);
    // No size was passed for this image, so the width must be that of the image itself; the other
    // two calls ask for a size and must get exactly that.
    EXPECT_EQ(logo->max.x - logo->min.x, 1299.0f);
    const ItemRecord* warning = ui.find("bytes://images/warning.png");
    EXPECT_EQ(warning->max.x - warning->min.x, 40.0f);
    const ItemRecord* missing = ui.find("bytes://images/missing.png");
    ASSERT_NE(missing, nullptr) << "a missing image keeps its place";
    EXPECT_EQ(missing->max.x - missing->min.x, 20.0f);
}

TEST(UiKeys, EveryKeyHasAKeyCodeOfItsOwn) {
    std::set<int> codes;
    // The cast needs the enumerators to run from 0 to kKeyCount - 1 without gaps, so a key added
    // to the enum is covered here once the count includes it.
    for (std::size_t i = 0; i < kKeyCount; ++i) {
        const int code = key_code(static_cast<Key>(i));
        EXPECT_GE(code, 0) << i;
        // The code is an index into ImGui's KeysDown array, so it must stay below the array's
        // size.
        EXPECT_LT(code, IM_ARRAYSIZE(ImGuiIO{}.KeysDown)) << i;
        // insert() returns false in `second` if the code is already in the set. Two keys with one
        // code could not be told apart when pressed.
        EXPECT_TRUE(codes.insert(code).second) << i << " shares code " << code;
    }
}

TEST(UiKeys, PressSetsTheKeyAndModifiersForOneFrame) {
    int ctrl_space = 0, plain_space = 0, equal = 0;
    UiDriver ui([&] {
        if (key_pressed(Key::Space)) {
            (modifiers().ctrl ? ctrl_space : plain_space)++;
        }
        if (key_pressed(Key::Equal)) {
            ++equal;
        }
    });
    ui.run_frames(1);
    ui.press(Key::Space, {.ctrl = true});
    // A plain press right after Ctrl+Space shows that the modifier was released: if it stuck, this
    // one would count as ctrl_space too.
    ui.press(Key::Space);
    ui.press(Key::Equal);
    // Further frames without input must not raise the counters, so a press that lingered beyond
    // its frame would show up here.
    ui.run_frames(3);
    EXPECT_EQ(ctrl_space, 1);
    EXPECT_EQ(plain_space, 1);
    EXPECT_EQ(equal, 1);
}

}  // namespace
}  // namespace tarmel::ui
