// Host-side cost of the measurements against the simulated instrument on a pseudo-terminal.
//
// BurstIngest: frames per second and MB/s that meas_cont_dark reads from a simulator sending as
// fast as it can, and the same bytes read by a plain loop of port reads on the same
// pseudo-terminal in the same iteration; the counter "ratio" is burst speed / plain speed.
// SingleMeasurement: one meas_dark with a measurement time of zero, so the time is the host's
// and the line's; report the median.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "instrument_sim.h"
#include "measurement_sim.h"
#include "rask/blocking.h"
#include "rask/measurements.h"
#include "rask/parameters.h"

namespace {

using Clock = std::chrono::steady_clock;
using tarmel::testing::InstrumentSim;
using tarmel::testing::MeasurementSim;

rask::Spectrometer open_link(InstrumentSim& sim) {
    auto port = rask::open_serial_port(sim.port_path());
    if (!port) {
        std::fprintf(stderr, "%s\n", port.error().message().c_str());
        std::abort();
    }
    rask::Spectrometer dev(std::move(*port), false);
    if (!rask::read_all(dev)) {
        std::fprintf(stderr, "reading the parameters failed\n");
        std::abort();
    }
    return dev;
}

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void BM_BurstIngest(benchmark::State& state) {
    const auto frames = static_cast<std::uint32_t>(state.range(0));
    InstrumentSim sim;
    MeasurementSim meas(sim, {0.0});
    auto dev = open_link(sim);
    const std::size_t bytes = std::size_t{frames} * 2048 * 2;
    std::vector<std::uint8_t> plain_in(bytes);
    std::vector<std::uint8_t> payload(bytes);
    for (std::size_t i = 0; i < bytes; ++i) {
        payload[i] = static_cast<std::uint8_t>(i * 7);
    }
    double burst_time = 0;
    double plain_time = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto data = rask::meas_cont_dark(dev, rask::Duration{}, frames);
        const auto t1 = Clock::now();
        if (!data || data->size() != std::size_t{frames} * 2048) {
            state.SkipWithError("burst failed");
            break;
        }
        benchmark::DoNotOptimize(data->data());

        // The same number of bytes, sent by the simulator as one piece and read with plain
        // port reads; the clock starts when the sending starts, as the burst's starts with
        // the command.
        const auto t2 = Clock::now();
        std::thread sender([&] { sim.send_raw(payload); });
        std::size_t got = 0;
        while (got < bytes) {
            auto n = dev.port().inner().read({plain_in.data() + got, bytes - got});
            if (!n) {
                break;
            }
            got += *n;
        }
        const auto t3 = Clock::now();
        sender.join();
        if (got != bytes) {
            state.SkipWithError("plain read failed");
            break;
        }
        benchmark::DoNotOptimize(plain_in.data());
        burst_time += seconds(t1 - t0);
        plain_time += seconds(t3 - t2);
        state.SetIterationTime(seconds(t1 - t0));
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0 && burst_time > 0 && plain_time > 0) {
        state.counters["frames_per_s"] = n * frames / burst_time;
        state.counters["burst_MB_per_s"] = n * static_cast<double>(bytes) / burst_time / 1e6;
        state.counters["plain_MB_per_s"] = n * static_cast<double>(bytes) / plain_time / 1e6;
        state.counters["ratio"] = plain_time / burst_time;
    }
}
BENCHMARK(BM_BurstIngest)
    ->Arg(100)
    ->Arg(1000)
    ->UseManualTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void BM_SingleMeasurement(benchmark::State& state) {
    InstrumentSim sim;
    sim.set_param("PARA:TINT", "0");
    sim.set_param("PARA:AVER", "0");
    MeasurementSim meas(sim, {0.0});
    auto dev = open_link(sim);
    for (auto _ : state) {
        auto frame = rask::meas_dark(dev);
        if (!frame || frame->size() != 2048) {
            state.SkipWithError(frame ? "short frame" : frame.error().message().c_str());
            break;
        }
        benchmark::DoNotOptimize(frame->data());
    }
}
BENCHMARK(BM_SingleMeasurement)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
