// Fields that take a value: sliders with their value field, drag values and text fields. A number
// typed into a field counts only once its edit ends (`number_entry`).

#include "ui/detail.h"
#include "ui/keys.h"
#include "ui/widgets.h"

#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace tarmel::ui {

using detail::add;
using detail::place;
using detail::record;
using detail::state;

namespace {

// The result becomes part of a printf format, where a lone percent sign would start a conversion
// and ask for an argument that is not passed. A suffix of " %" therefore becomes " %%", which
// prints as " %".
std::string escape_percent(std::string_view s) {
    std::string out;
    for (char c : s) {
        out += c;
        if (c == '%') {
            out += '%';
        }
    }
    return out;
}

// Decimals that show a value sensibly when the view leaves the choice to us.
int auto_decimals(double value) {
    // The sign plays no part, so -250 gets one decimal just as 250 does; 12.5 gets two and 0.25
    // gets three.
    const double a = std::abs(value);
    // Written as a negation so that NaN, which fails every ordered comparison, ends up here too.
    if (!(a < 100.0)) {
        return 1;
    }
    if (a >= 1.0) {
        return 2;
    }
    return 3;
}
// Runs one ImGui number widget, `draw(v)`, on `value`. Dragging writes through at once. A number
// typed into the widget's text entry (double-click, Ctrl+click or Tab) waits here instead and is
// written only when the edit ends (Enter, Tab, a click elsewhere), so that the program never acts
// on a half-typed number: typing 40 passes through 4. Escape drops the typed number, and so does
// a widget that is disabled or was not drawn in the previous frame. Returns whether `value`
// changed.
template <class T, class Draw>
bool number_entry(std::string_view name, T& value, T min, T max, Draw draw) {
    auto& typed = state().typed_numbers;
    static_assert(sizeof(T) <= sizeof(detail::TypedNumber::bytes));
    // ImGui hashes the name on top of the ID stack, so this matches the widget that `draw` submits
    // only if both use the same name under the same PushID.
    const ImGuiID id = ImGui::GetID(name.data(), name.data() + name.size());
    const int frame = ImGui::GetFrameCount();
    T work = value;
    bool was_typing = false;
    // The entry is taken out here and put back below only while typing goes on. If its stamp is
    // not from the previous frame it is dropped unused, and the widget starts again from `value`.
    if (const auto it = typed.find(id); it != typed.end()) {
        was_typing = it->second.frame == frame - 1;
        if (was_typing) {
            std::memcpy(&work, it->second.bytes.data(), sizeof(T));
        }
        typed.erase(it);
    }
    const bool moved = draw(work);
    // Asked after `draw`, which may itself open or close the text entry. While the entry is open,
    // `value` keeps its old number and the caller sees no change: on the way to 40, the 4 is only
    // stored here.
    if (ImGui::TempInputIsActive(id)) {
        detail::TypedNumber& entry = typed[id];
        std::memcpy(entry.bytes.data(), &work, sizeof(T));
        entry.frame = frame;
        return false;
    }
    // Nothing was being typed, so a change can only come from dragging and goes straight through.
    if (!was_typing) {
        if (moved) {
            value = work;
        }
        return moved;
    }
    // From here on the edit has ended in this very frame, and `work` holds the typed number that
    // is either dropped or committed.
    if (key_pressed(Key::Escape) || !detail::current_enabled()) {
        return false;
    }
    if constexpr (std::is_floating_point_v<T>) {
        if (std::isnan(work)) {
            return false;
        }
    }
    // std::clamp needs ordered bounds; reversed or NaN bounds fail this test and leave the number
    // unclamped.
    if (min <= max) {
        work = std::clamp(work, min, max);
    }
    // Compared with the value from before the edit, so typing the same number again reports no
    // change.
    const bool changed = !(work == value);
    value = work;
    return changed;
}

// Draws a bar and a number field side by side on the same value, as one item of the layout and of
// the log. The bar runs first, so a drag on it already shows in the field in the same frame.
// `type` must describe T exactly, because ImGui reads the value and bounds through untyped
// pointers.
template <class T>
Response slider_impl(std::string_view id, T& value, T min, T max, const SliderOptions& options,
                     ImGuiDataType type) {
    Response r;
    const bool valid_range = min <= max;  // false also for NaN bounds
    const T before = value;
    if (valid_range) {
        // std::clamp would hand a NaN back unchanged, so it is replaced by the lower bound first.
        if constexpr (std::is_floating_point_v<T>) {
            if (std::isnan(value)) {
                value = min;
            }
        }
        value = std::clamp(value, min, max);
    }
    // Pulling the caller's value into range counts as a change even without input: 150 in a range
    // of 0 to 100 comes back as 100 with `changed` set.
    r.changed = !(value == before);
    const ImGuiStyle& style = ImGui::GetStyle();
    const float bar_width = options.width > 0 ? options.width : 100.0f;
    const float field_width = 72.0f;
    // The layout needs the full width before anything is drawn: with the default bar and an inner
    // spacing of 4, that is 100 + 4 + 72 = 176 pixels.
    const ImVec2 size(bar_width + style.ItemInnerSpacing.x + field_width, ImGui::GetFrameHeight());
    const ImVec2 pos = place(size);
    const bool enabled = detail::current_enabled() && valid_range;

    std::string format;
    ImGuiSliderFlags flags = ImGuiSliderFlags_AlwaysClamp;
    if (options.logarithmic) {
        flags |= ImGuiSliderFlags_Logarithmic;
    }
    if constexpr (std::is_floating_point_v<T>) {
        int decimals = options.decimals;
        if (decimals < 0) {
            decimals = auto_decimals(static_cast<double>(value));
            // ImGui otherwise rounds a dragged value to the decimals shown. Automatic decimals are
            // only a display choice, so 150.27 may show as 150.3 but must not become it.
            flags |= ImGuiSliderFlags_NoRoundToFormat;
        }
        format = "%." + std::to_string(decimals) + "f";
    } else {
        if constexpr (sizeof(T) > sizeof(int)) {
            format = std::is_signed_v<T> ? "%lld" : "%llu";
        } else {
            format = std::is_signed_v<T> ? "%d" : "%u";
        }
    }
    format += escape_percent(options.suffix);

    // Both parts use fixed names, so the slider's own id on the stack is what keeps two sliders
    // apart.
    ImGui::PushID(id.data(), id.data() + id.size());
    // The group turns bar and field into a single last item, which is what `record` asks ImGui
    // about afterwards.
    ImGui::BeginGroup();
    if (!valid_range) {
        ImGui::BeginDisabled();
    }
    ImGui::SetNextItemWidth(bar_width);
    if (number_entry("##bar", value, min, max, [&](T& v) {
            return ImGui::SliderScalar("##bar", type, &v, &min, &max, "", flags);
        })) {
        r.changed = true;
    }
    ImGui::SameLine(0.0f, style.ItemInnerSpacing.x);
    ImGui::SetNextItemWidth(field_width);
    // Crossing the whole range takes about 400 pixels of dragging on a linear scale: 0 to 100
    // moves by 0.25 per pixel. The lower limit keeps the speed above zero when both bounds are
    // equal. Integers move one step per four pixels.
    const double span = static_cast<double>(max) - static_cast<double>(min);
    const float speed =
        std::is_floating_point_v<T> ? static_cast<float>(std::max(span / 400.0, 1e-6)) : 0.25f;
    if (number_entry("##value", value, min, max, [&](T& v) {
            return ImGui::DragScalar("##value", type, &v, speed, &min, &max, format.c_str(), flags);
        })) {
        r.changed = true;
    }
    if (!valid_range) {
        ImGui::EndDisabled();
    }
    ImGui::EndGroup();
    ImGui::PopID();
    // Formatted after both widgets ran, so the log gets this frame's value; a text longer than the
    // buffer is cut off.
    char shown[64];
    if constexpr (std::is_integral_v<T> && sizeof(T) > sizeof(int)) {
        // Through the types the "ll" formats name.
        if constexpr (std::is_signed_v<T>) {
            std::snprintf(shown, sizeof shown, format.c_str(), static_cast<long long>(value));
        } else {
            std::snprintf(shown, sizeof shown, format.c_str(),
                          static_cast<unsigned long long>(value));
        }
    } else {
        std::snprintf(shown, sizeof shown, format.c_str(), value);
    }
    record("slider", id, pos, add(pos, size), enabled, std::nullopt, std::nullopt, shown);
    // Valid only after `record`, which refreshes `last` even when the log is off.
    r.hovered = state().last.hovered;
    return r;
}

}  // namespace

Response slider(std::string_view id, double& value, double min, double max,
                const SliderOptions& options) {
    return slider_impl(id, value, min, max, options, ImGuiDataType_Double);
}
Response slider(std::string_view id, std::int32_t& value, std::int32_t min, std::int32_t max,
                const SliderOptions& options) {
    return slider_impl(id, value, min, max, options, ImGuiDataType_S32);
}
Response slider(std::string_view id, std::uint32_t& value, std::uint32_t min, std::uint32_t max,
                const SliderOptions& options) {
    return slider_impl(id, value, min, max, options, ImGuiDataType_U32);
}
Response slider(std::string_view id, std::uint64_t& value, std::uint64_t min, std::uint64_t max,
                const SliderOptions& options) {
    return slider_impl(id, value, min, max, options, ImGuiDataType_U64);
}

// Works like the slider but with a single widget, and it tells ImGui to drop the bounds when they
// are not an ordered range.
Response drag_value(std::string_view id, double& value, const DragOptions& options) {
    Response r;
    double min = options.min, max = options.max;
    const bool valid_range = min <= max;
    const double before = value;
    if (valid_range) {
        if (std::isnan(value)) {
            value = min;
        }
        value = std::clamp(value, min, max);
    }
    // NaN never equals itself, so without the second test a NaN left in place by an invalid range
    // would report a change in every frame.
    r.changed = !(value == before) && !(std::isnan(value) && std::isnan(before));
    const float width = options.width > 0 ? options.width : 80.0f;
    const ImVec2 size(width, ImGui::GetFrameHeight());
    const ImVec2 pos = place(size);
    const bool enabled = detail::current_enabled() && valid_range;
    ImGuiSliderFlags flags = ImGuiSliderFlags_AlwaysClamp;
    int decimals = options.max_decimals;
    if (decimals < 0) {
        decimals = auto_decimals(value);
        flags |= ImGuiSliderFlags_NoRoundToFormat;
    }
    const std::string format =
        "%." + std::to_string(decimals) + "f" + escape_percent(options.suffix);
    ImGui::PushID(id.data(), id.data() + id.size());
    if (!valid_range) {
        ImGui::BeginDisabled();
    }
    ImGui::SetNextItemWidth(width);
    if (number_entry("##drag", value, min, max, [&](double& v) {
            return ImGui::DragScalar(
                "##drag", ImGuiDataType_Double, &v, static_cast<float>(options.speed),
                valid_range ? &min : nullptr, valid_range ? &max : nullptr, format.c_str(), flags);
        })) {
        r.changed = true;
    }
    if (!valid_range) {
        ImGui::EndDisabled();
    }
    ImGui::PopID();
    char shown[64];
    std::snprintf(shown, sizeof shown, format.c_str(), value);
    record("drag", id, pos, add(pos, size), enabled, std::nullopt, std::nullopt, shown);
    r.hovered = state().last.hovered;
    return r;
}

// Unlike the number fields, this writes every edit into `text` at once, so `changed` can be set on
// each keystroke.
Response text_field(std::string_view id, std::string& text, const TextFieldOptions& options) {
    const float width = options.width > 0 ? options.width : 150.0f;
    const ImVec2 size(width, ImGui::GetFrameHeight());
    const ImVec2 pos = place(size);
    const bool enabled = detail::current_enabled();
    const std::string label = "##" + std::string(id);
    ImGui::SetNextItemWidth(width);
    Response r;
    r.changed = ImGui::InputTextWithHint(label.c_str(), options.hint.c_str(), &text);
    // Refers to the item submitted last, so it has to directly follow the input call.
    r.has_focus = ImGui::IsItemActive();
    record("text_field", id, pos, add(pos, size), enabled, std::nullopt, std::nullopt, text);
    r.hovered = state().last.hovered;
    return r;
}

}  // namespace tarmel::ui
