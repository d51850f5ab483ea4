// CPU time of one headless Main Panel frame (top bar, icon bar, settings panel, plot with five
// traces, Background and Reference, cross-hair), against a frame of the same page still showing
// the logo, measured in the same run. Nothing is rasterised.
//
//   build/bench/views/views_main_panel_bench --benchmark_repetitions=10
//       --benchmark_report_aggregates_only=true      (one line)

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "fake_clock.h"
#include "model/app.h"
#include "temp_folder.h"
#include "ui/widgets.h"
#include "ui_driver.h"
#include "views/page_frame.h"

namespace {

using tarmel::App;

App bench_app(bool with_spectra) {
    tarmel::Services services;
    services.clock = std::make_shared<tarmel::testing::FakeClock>();
    services.app_data_dir = tarmel::testing::process_temp_folder() / "app-data";
    services.documents_dir = tarmel::testing::process_temp_folder() / "documents";
    App app = App::create(std::move(services));
    app.connected = true;
    app.has_calibration = true;
    app.show_connection_warning = false;
    tarmel::Spectrum w(tarmel::kPixelCount);
    for (std::size_t i = 0; i < w.size(); ++i) {
        w[i] = 2.0 + 3.0 * static_cast<double>(i) / (tarmel::kPixelCount - 1);
    }
    app.x_axes = tarmel::build_x_axes(w, true);
    if (!with_spectra) {
        return app;
    }
    app.main_shows_logo = false;
    tarmel::Spectrum s(tarmel::kPixelCount);
    for (std::uint8_t t = 0; t < tarmel::kTraceCount; ++t) {
        for (std::size_t i = 0; i < s.size(); ++i) {
            s[i] = 30000 + 20000 * std::sin(static_cast<double>(i) * 0.01 + t);
        }
        app.traces.current = t;
        tarmel::store_spectrum(app.traces, s);
    }
    app.background = tarmel::Spectrum(tarmel::kPixelCount, 1000.0);
    app.reference = tarmel::Spectrum(tarmel::kPixelCount, 60000.0);
    app.show_background = app.show_reference = true;
    return app;
}

void run(benchmark::State& state, bool with_spectra) {
    App app = bench_app(with_spectra);
    tarmel::testing::UiDriver ui([&] {
        tarmel::top_panel(app);
        tarmel::main_page(app);
    });
    ImGui::SetCurrentContext(ui.context());
    // The program runs without the test item log.
    tarmel::ui::set_item_log_enabled(false);
    // The pointer over the plot, so the cross-hair and its label are built as well.
    ui.move_mouse({900, 300});
    ui.run_frames(3);
    for (auto _ : state) {
        ui.run_frames(1);
    }
}

void BM_MainPanelFrameWithFiveTraces(benchmark::State& state) {
    run(state, true);
}
void BM_MainPanelFrameWithLogo(benchmark::State& state) {
    run(state, false);
}

BENCHMARK(BM_MainPanelFrameWithFiveTraces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainPanelFrameWithLogo)->Unit(benchmark::kMillisecond);

}  // namespace
