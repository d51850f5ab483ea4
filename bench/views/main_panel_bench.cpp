// CPU time of one headless Main Panel frame (top bar, icon bar, settings panel, plot with five
// traces, Background and Reference, cross-hair), against a frame of the same page still showing
// the logo, measured in the same run. Nothing is rasterised.
//
//   build/bench/views/views_main_panel_bench --benchmark_repetitions=10
//       --benchmark_report_aggregates_only=true      (one line)

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "headless_frame.h"
#include "model/app.h"
#include "views/app_update.h"

namespace {

using tarmel::App;

App bench_app(bool with_spectra) {
    App app = tarmel::bench::connected_app(2.0, 5.0);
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
    // The pointer over the plot, so the cross-hair and its label are built as well.
    tarmel::bench::run_frames(state, [&] { tarmel::draw_pages(app, tarmel::standard_pages()); },
                              {900, 300});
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
