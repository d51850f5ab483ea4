// CPU time of one headless Band Monitoring frame (top bar, icon bar, settings panel with the live
// plot, central panel with the time plot) at full history: three bands of 50 000 samples each,
// and band 1 alone with its mean, ±p % band, maximum and minimum. Each is measured with the plot
// widget's line reduction and with the lines drawn in full, in the same run. The pointer is over
// the time plot, so its hover label is looked up as well. Nothing is rasterised.
//
//   build/bench/views/views_band_monitoring_bench --benchmark_repetitions=10
//       --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "headless_frame.h"
#include "model/app.h"
#include "ui/plot.h"
#include "views/app_update.h"

namespace {

using tarmel::App;

App bench_app(bool three_bands) {
    App app = tarmel::bench::connected_app(1.5, 5.3);
    app.tab = tarmel::Tab::Second;
    const tarmel::Spectrum& w = app.x_axes[tarmel::XAxisUnit::Micrometre].values;
    tarmel::Spectrum s(tarmel::kPixelCount);
    for (std::size_t i = 0; i < s.size(); ++i) {
        s[i] = 30000 + 20000 * std::sin(static_cast<double>(i) * 0.01);
    }
    app.latest_spectrum = s;

    tarmel::BandMonitoring& bm = app.band_monitoring;
    tarmel::set_wavelength_limits(bm, w.front(), w.back(), true);
    if (three_bands) {
        tarmel::add_band(bm, true);
        tarmel::add_band(bm, true);
    }
    // A full run, as the clock of the fake never reaches the next sample.
    app.band_shows_logo = false;
    app.continuous = true;
    bm.running = true;
    for (std::size_t i = 0; i < tarmel::kBandHistoryCapacity; ++i) {
        bm.times.push_back(static_cast<double>(i + 1));
        for (std::size_t k = 0; k < tarmel::kBandCount; ++k) {
            if (bm.bands[k]) {
                bm.bands[k]->history.push_back(20000 + 5000.0 * static_cast<double>(k) +
                                               3000 * std::sin(static_cast<double>(i) * 0.003) +
                                               static_cast<double>((i * 7919) % 1000));
            }
        }
    }
    bm.multi_range = three_bands;
    tarmel::BandStats& stats = *bm.band1().stats;
    double sum = 0, squares = 0;
    for (double x : bm.band1().history) {
        sum += x;
    }
    const double n = static_cast<double>(bm.band1().history.size());
    stats.mean = sum / n;
    for (double x : bm.band1().history) {
        squares += (x - *stats.mean) * (x - *stats.mean);
    }
    stats.std_dev = std::sqrt(squares / n);
    stats.max = 23999;
    stats.min = 17000;
    stats.rel_dev = (bm.band1().history.back() - *stats.mean) / *stats.mean;
    return app;
}

void run(benchmark::State& state, bool three_bands, bool reduce) {
    App app = bench_app(three_bands);
    tarmel::bench::run_frames(
        state, [&] { tarmel::draw_pages(app, tarmel::standard_pages()); }, {900, 300},
        [&] { tarmel::ui::set_line_reduction(reduce); });
    state.counters["samples"] = static_cast<double>(app.band_monitoring.times.size());
}

void BM_ThreeBands(benchmark::State& state) {
    run(state, true, true);
}
void BM_ThreeBandsDrawnInFull(benchmark::State& state) {
    run(state, true, false);
}
void BM_OneBandWithStatistics(benchmark::State& state) {
    run(state, false, true);
}
void BM_OneBandWithStatisticsDrawnInFull(benchmark::State& state) {
    run(state, false, false);
}

BENCHMARK(BM_ThreeBands)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThreeBandsDrawnInFull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneBandWithStatistics)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneBandWithStatisticsDrawnInFull)->Unit(benchmark::kMillisecond);

}  // namespace
