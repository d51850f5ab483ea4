// One query round trip to the simulated instrument over a pseudo-terminal, against the cached
// read that the per-frame code relies on.
#include <benchmark/benchmark.h>

#include "instrument_sim.h"
#include "rask/blocking.h"
#include "rask/parameters.h"

namespace {

// Aborts when the port cannot be opened, as there is no benchmark state here to report the error
// through. The port is moved into the returned spectrometer, which owns it from then on.
rask::Spectrometer open_link(tarmel::testing::InstrumentSim& sim) {
    auto port = rask::open_serial_port(sim.port_path());
    if (!port) {
        std::fprintf(stderr, "%s\n", port.error().message().c_str());
        std::abort();
    }
    return rask::Spectrometer(std::move(*port), false);
}

void BM_QueryRoundTrip(benchmark::State& state) {
    tarmel::testing::InstrumentSim sim;
    auto dev = open_link(sim);
    for (auto _ : state) {
        auto reply = dev.query("PARA:AVER");
        if (!reply) {
            state.SkipWithError(reply.error().message().c_str());
            break;
        }
        benchmark::DoNotOptimize(reply);
    }
}
// Runs the benchmark five times and prints only the aggregates, such as mean and median.
BENCHMARK(BM_QueryRoundTrip)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_GetCached(benchmark::State& state) {
    tarmel::testing::InstrumentSim sim;
    auto dev = open_link(sim);
    // Read once before the loop, so the query that fills the cache is not timed and a failure ends
    // the benchmark early.
    if (!dev.p().tint().get_cached()) {
        state.SkipWithError("first query failed");
        return;
    }
    for (auto _ : state) {
        auto tint = dev.p().tint().get_cached();
        benchmark::DoNotOptimize(tint);
    }
}
BENCHMARK(BM_GetCached)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
