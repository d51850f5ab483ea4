#pragma once

// A fresh App on a fake clock and a headless UI driver that draws a view of it every frame.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fake_clock.h"
#include "model/app.h"
#include "model/spectrum.h"
#include "temp_folder.h"
#include "ui/widgets.h"
#include "ui_driver.h"
#include "views/plots.h"

namespace tarmel::testing {

inline App make_test_app() {
    Services services;
    services.clock = std::make_shared<FakeClock>();
    services.app_data_dir = process_temp_folder() / "app-data";
    services.documents_dir = process_temp_folder() / "documents";
    services.release_list_url = "http://127.0.0.1:1/list.json";
    App app = App::create(std::move(services));
    // A connected, calibrated instrument with the warning window closed: every control usable.
    app.connected = true;
    app.has_calibration = true;
    app.show_connection_warning = false;
    app.device_id = "SIM-0001";
    return app;
}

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
