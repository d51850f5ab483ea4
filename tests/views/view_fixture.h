#pragma once

// A fresh App on fake services (test_services.h) and a headless UI driver that draws a view of it
// every frame.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/app.h"
#include "model/spectrum.h"
#include "temp_folder.h"
#include "test_services.h"
#include "ui/widgets.h"
#include "ui_driver.h"
#include "views/plots.h"

namespace tarmel::testing {

inline Spectrum constant_spectrum(double value, std::size_t n = 2048) {
    return Spectrum(n, value);
}

// The pointer shape requested in the driver's last frame.
inline ui::Cursor last_cursor(const UiDriver& driver) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(driver.context());
    const ui::Cursor c = ui::requested_cursor();
    ImGui::SetCurrentContext(previous);
    return c;
}

// The line named `name` among the items a plot added in a frame, or null.
inline const ui::Line* find_line(const PlotContent& content, std::string_view name) {
    for (const ui::Line& l : content.lines) {
        if (l.name == name) {
            return &l;
        }
    }
    return nullptr;
}

// The names of the lines a plot added in a frame, in drawing order.
inline std::vector<std::string> line_names(const PlotContent& content) {
    std::vector<std::string> names;
    for (const ui::Line& l : content.lines) {
        names.push_back(l.name);
    }
    return names;
}

}  // namespace tarmel::testing
