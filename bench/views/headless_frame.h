#pragma once

// What the page benchmarks share: an App as a connected, calibrated instrument leaves it (on a
// fake clock, without the test item log), and a benchmark loop over whole headless frames.

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

#include "fake_clock.h"
#include "model/app.h"
#include "temp_folder.h"
#include "ui/widgets.h"
#include "ui_driver.h"

namespace tarmel::bench {

// Wavelengths from `first_um` to `last_um` over the instrument's pixels.
inline App connected_app(double first_um, double last_um) {
    Services services;
    services.clock = std::make_shared<testing::FakeClock>();
    services.app_data_dir = testing::process_temp_folder() / "app-data";
    services.documents_dir = testing::process_temp_folder() / "documents";
    App app = App::create(std::move(services));
    app.connected = true;
    app.has_calibration = true;
    app.show_connection_warning = false;
    Spectrum w(kPixelCount);
    for (std::size_t i = 0; i < w.size(); ++i) {
        w[i] = first_um + (last_um - first_um) * static_cast<double>(i) / (kPixelCount - 1);
    }
    app.x_axes = build_x_axes(w, true);
    return app;
}

// Times whole frames of `draw` with the pointer at `pointer` (over a plot: its hover label and
// cross-hair are built too). `setup` runs in the frames' ImGui context first.
inline void run_frames(benchmark::State& state, const std::function<void()>& draw, ImVec2 pointer,
                       const std::function<void()>& setup = {}) {
    testing::UiDriver ui(draw);
    ImGui::SetCurrentContext(ui.context());
    // The program runs without the test item log.
    ui::set_item_log_enabled(false);
    if (setup) {
        setup();
    }
    ui.move_mouse(pointer);
    ui.run_frames(3);
    for (auto _ : state) {
        ui.run_frames(1);
    }
}

}  // namespace tarmel::bench
