// CPU time of one headless Band Monitoring frame (top bar, icon bar, settings panel with the live
// plot, central panel with the time plot) at full history: three bands of 50 000 samples each,
// and band 1 alone with its mean, ±p % band, maximum and minimum. Each is measured with the plot
// widget's line reduction and with the lines drawn in full, in the same run. The pointer is over
// the time plot, so its hover label is looked up as well. Nothing is rasterised.
//
// The clock of the first cases never reaches the next sample: they measure the frames between
// samples. The "TakingASample" cases move the clock on by one interval in every frame, with a
// fresh spectrum measured each time and "Save all data" on, so that every frame takes a sample
// (the oldest one then drops out: the maximum of 50 000 is reached). "AndWritingRows" keeps the
// histories between 49 000 and 49 500 samples, below the maximum, so that each sample also
// writes its rows to the run's two files; trimming them back is not timed.
//
//   build/bench/views/views_band_monitoring_bench --benchmark_repetitions=10
//       --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>

#include "headless_frame.h"
#include "model/app.h"
#include "model/save_file.h"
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
    // Started as long ago as the samples say, so that the next one follows the last.
    bm.started_at = app.services.clock->monotonic_now() -
                    std::chrono::seconds(static_cast<long>(tarmel::kBandHistoryCapacity));
    bm.last_sample_at = app.services.clock->monotonic_now();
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

// Drops the oldest samples until `keep` are left.
void trim_histories(tarmel::BandMonitoring& bm, std::size_t keep) {
    while (bm.times.size() > keep) {
        bm.times.pop_front();
        for (auto& band : bm.bands) {
            if (band && !band->history.empty()) {
                band->history.pop_front();
            }
        }
    }
}

void run_sampling(benchmark::State& state, bool three_bands, bool write_rows) {
    App app = bench_app(three_bands);
    tarmel::BandMonitoring& bm = app.band_monitoring;
    app.save_options.bm_save_raw = true;
    std::filesystem::create_directories(app.save_options.folder);
    tarmel::start_band_monitoring_files(app, 0);
    constexpr std::size_t kLow = 49000, kHigh = 49500;
    if (write_rows) {
        trim_histories(bm, kLow);
    }
    auto& clock = static_cast<tarmel::testing::FakeClock&>(*app.services.clock);
    std::uint64_t samples = 0;
    const auto frame = [&] {
        clock.advance(bm.interval);
        ++app.spectra_measured;
        const auto last = bm.last_sample_at;
        tarmel::draw_pages(app, tarmel::standard_pages());
        samples += bm.last_sample_at != last ? 1 : 0;
    };
    tarmel::testing::UiDriver ui(frame);
    ImGui::SetCurrentContext(ui.context());
    tarmel::ui::set_item_log_enabled(false);
    ui.move_mouse({900, 300});
    ui.run_frames(3);
    samples = 0;
    const std::uint64_t rows_before = app.save_options.bm_run.rows;
    for (auto _ : state) {
        ui.run_frames(1);
        if (write_rows && bm.times.size() >= kHigh) {
            state.PauseTiming();
            // Rows are written only below the maximum.
            trim_histories(bm, kLow);
            state.ResumeTiming();
        }
    }
    state.counters["samples"] = static_cast<double>(bm.times.size());
    state.counters["taken"] =
        benchmark::Counter(static_cast<double>(samples) / static_cast<double>(state.iterations()));
    state.counters["rows"] =
        benchmark::Counter(static_cast<double>(app.save_options.bm_run.rows - rows_before) /
                           static_cast<double>(state.iterations()));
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
void BM_ThreeBandsTakingASample(benchmark::State& state) {
    run_sampling(state, true, false);
}
void BM_ThreeBandsTakingASampleAndWritingRows(benchmark::State& state) {
    run_sampling(state, true, true);
}
void BM_OneBandWithStatisticsTakingASample(benchmark::State& state) {
    run_sampling(state, false, false);
}

BENCHMARK(BM_ThreeBands)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThreeBandsDrawnInFull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneBandWithStatistics)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneBandWithStatisticsDrawnInFull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThreeBandsTakingASample)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThreeBandsTakingASampleAndWritingRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneBandWithStatisticsTakingASample)->Unit(benchmark::kMillisecond);

}  // namespace
