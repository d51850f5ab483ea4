#include <benchmark/benchmark.h>

#include <chrono>
#include <deque>
#include <vector>

#include "model/band_monitoring.h"

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kPixels = 2048;

std::vector<double> wavelengths() {
    std::vector<double> w(kPixels);
    for (std::size_t i = 0; i < kPixels; ++i) {
        w[i] = 2.0 + 3.2 * static_cast<double>(i) / 2047.0;
    }
    return w;
}

// Baseline: one pass over a full history, the least any statistics update must do.
void BM_HistoryPass(benchmark::State& state) {
    std::deque<double> history(tarmel::kBandHistoryCapacity, 1234.5);
    for (auto _ : state) {
        double sum = 0.0;
        for (double x : history) {
            sum += x;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_HistoryPass);

// One sample of band 1 (with statistics) at the largest maximum: the window is full, so every
// sample appends, recomputes mean and deviation over 50001 values, and trims.
void BM_SampleFullHistory(benchmark::State& state) {
    const auto w = wavelengths();
    const tarmel::Spectrum spectrum(kPixels, 30000.0);
    const auto t0 = tarmel::platform::Instant{} + 1h;
    tarmel::BandMonitoring bm = tarmel::new_band_monitoring(t0);
    tarmel::set_wavelength_limits(bm, w.front(), w.back(), true);
    bm.bands[0]->history.assign(bm.max_data, 30000.0);
    bm.times.assign(bm.max_data, 1.0);
    auto now = t0 + 2s;
    for (auto _ : state) {
        tarmel::sample_bands(bm, spectrum, w, now);
        now += 1s;
    }
    benchmark::DoNotOptimize(bm.bands[0]->stats->std_dev);
}
BENCHMARK(BM_SampleFullHistory);

}  // namespace
