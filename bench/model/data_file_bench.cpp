// Data-file throughput: row formatting against plain shortest formatting, writing a long burst
// file, appending the rows of a periodic capture one by one, and reading a file back against a
// plain parsing loop over the same text.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "model/app.h"
#include "model/load_file.h"
#include "model/save_file.h"
#include "temp_folder.h"
#include "test_services.h"

namespace {

namespace fs = std::filesystem;
// The value ramps divide by the literal 2047.0, which is this count minus one, so x runs from
// exactly 0 to exactly 1. Change the two together.
constexpr std::size_t kPixels = 2048;

// What the files really carry: averaged counts (a few decimals), transmission and absorbance
// values with long fractions, and wavelengths in μm.
std::vector<std::vector<double>> realistic_spectra() {
    // The fixed seed makes each call return the same spectra, so the benchmarks that call this
    // work on the same numbers.
    std::mt19937_64 rng(42);
    std::normal_distribution<double> noise(0.0, 40.0);
    std::vector<std::vector<double>> spectra;
    for (int kind = 0; kind < 4; ++kind) {
        std::vector<double> s(kPixels);
        for (std::size_t i = 0; i < kPixels; ++i) {
            const double x = static_cast<double>(i) / 2047.0;
            // sin(6x) passes through both 1 and -1 within the row, so counts swing between about
            // 5000 and 35000. With a noise deviation of 40 they stay clear of zero and below
            // 36000, which keeps the logarithm below finite and the absorbance positive.
            const double counts = 20000.0 + 15000.0 * std::sin(6.0 * x) + noise(rng);
            switch (kind) {
                case 0:
                    // Keeps one decimal, as a mean of ten whole counts has: 12345.678 becomes
                    // 123456.78, rounds to 123457 and is stored as 12345.7.
                    s[i] = std::round(counts * 10.0) / 10.0;
                    break;  // 10 averages
                case 1:
                    s[i] = counts / 36000.0;
                    break;  // transmission
                case 2:
                    s[i] = -std::log10(counts / 36000.0);
                    break;  // absorbance
                case 3:
                    s[i] = 1.98 + 3.32 * x;
                    break;  // wavelengths
            }
        }
        // Callers pick rows by position, so the order of the kinds matters: index 0 is averaged
        // counts and index 3 the wavelengths.
        spectra.push_back(std::move(s));
    }
    return spectra;
}

// Baseline for BM_FormatRow: the same spectra, tab-separated, with each value written in the
// shortest form that reads back to the same double.
void BM_ToCharsShortest(benchmark::State& state) {
    const auto spectra = realistic_spectra();
    std::string out;
    for (auto _ : state) {
        for (const auto& s : spectra) {
            out.clear();
            // The shortest form of a double takes at most 24 characters, so the conversion cannot
            // run out of room here.
            char buffer[64];
            for (std::size_t i = 0; i < s.size(); ++i) {
                if (i > 0) {
                    out += '\t';
                }
                auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, s[i]);
                out.append(buffer, end);
            }
            benchmark::DoNotOptimize(out.data());
        }
    }
    // Four spectra of 2048 values make 8192 values per iteration; kIsRate divides the total by the
    // measured time.
    state.counters["values/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * spectra.size() * kPixels),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ToCharsShortest);

void BM_FormatRow(benchmark::State& state) {
    const auto spectra = realistic_spectra();
    // Argument 0 formats with tabs; argument 1 uses semicolons and passes true as the last
    // parameter, so both styles are timed.
    const bool comma = state.range(0) != 0;
    std::string out;
    for (auto _ : state) {
        for (const auto& s : spectra) {
            out.clear();
            tarmel::append_row(out, s, comma ? ';' : '\t', comma);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.counters["values/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * spectra.size() * kPixels),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FormatRow)->Arg(0)->Arg(1);

struct TempApp {
    TempApp() {
        tarmel::testing::TestServices services;
        services.documents_dir = folder.path();
        app = std::make_unique<tarmel::App>(services.app());
    }
    // Declared before the app because members are destroyed in reverse order: the app goes first,
    // while its documents folder still exists.
    tarmel::testing::TempFolder folder{"tarmel_bench"};
    std::unique_ptr<tarmel::App> app;
};

// A burst of 10000 frames written as one multi-spectra file, as at the end of a long capture.
void BM_WriteBurstFile(benchmark::State& state) {
    TempApp temp;
    tarmel::App& app = *temp.app;
    const std::size_t frames = 10000;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> counts(1000, 60000);
    // 10000 frames of 2048 values are 20480000 counts, about 41 MB as 16-bit integers. The drawn
    // maximum of 60000 fits in that type.
    app.multi_raw.resize(frames * kPixels);
    for (auto& c : app.multi_raw) {
        c = static_cast<std::uint16_t>(counts(rng));
    }
    app.x_axes = tarmel::build_x_axes(realistic_spectra()[3], true);
    double bytes = 0.0;
    for (auto _ : state) {
        tarmel::start_multispectra_file(app, 0.0);
        // Checking, sizing and deleting the file are kept out of the timing. Deleting it also
        // keeps the bursts from piling up on disk.
        state.PauseTiming();
        if (app.save_options.multi_failed) {
            state.SkipWithError("write failed");
            break;
        }
        bytes += static_cast<double>(fs::file_size(*app.save_options.multi_path));
        fs::remove(*app.save_options.multi_path);
        state.ResumeTiming();
    }
    state.counters["values/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * frames * kPixels), benchmark::Counter::kIsRate);
    state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
}
// The iteration count is fixed because each pass formats and writes over 20 million values.
BENCHMARK(BM_WriteBurstFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// One row of a periodic capture appended to its file, as each measurement is: the file is opened,
// checked, written and closed again for every row.
void BM_AppendPeriodicRow(benchmark::State& state) {
    TempApp temp;
    tarmel::App& app = *temp.app;
    app.capture_mode = tarmel::CaptureMode::Periodic;
    app.x_axes = tarmel::build_x_axes(realistic_spectra()[3], true);
    app.latest_spectrum = realistic_spectra()[0];
    // Creates the file once, outside the timing; the loop then keeps adding rows to this same
    // file.
    tarmel::start_multispectra_file(app, 0.0);
    for (auto _ : state) {
        tarmel::append_multispectra_row(app, 0.0);
    }
    // Looked at once after the loop, so the timed part holds nothing but the append.
    if (app.save_options.multi_failed) {
        state.SkipWithError("append failed");
    }
    state.counters["rows/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AppendPeriodicRow)->Unit(benchmark::kMicrosecond);

// A single-spectrum file with every row filled, the most a reader has to take in.
std::string full_spectrum_file(TempApp& temp) {
    tarmel::App& app = *temp.app;
    const auto spectra = realistic_spectra();
    app.x_axes = tarmel::build_x_axes(spectra[3], true);
    app.background = spectra[0];
    app.reference = spectra[0];
    app.save_options.include_background = true;
    app.save_options.include_reference = true;
    for (auto& trace : app.traces.traces) {
        trace.data = spectra[0];
        trace.visible = true;
    }
    (void)tarmel::save_single_spectrum(app);
    // Binary mode keeps the bytes as they are on disk, so the length of the text equals the size
    // of the file.
    std::ifstream in(*app.save_options.single_path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void BM_ReadDataFile(benchmark::State& state) {
    TempApp temp;
    const std::string text = full_spectrum_file(temp);
    // Taken only after full_spectrum_file has run, since saving is what sets this path.
    const fs::path path = *temp.app->save_options.single_path;
    for (auto _ : state) {
        auto file = tarmel::read_data_file(path);
        if (!file) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(file->rows.data());
    }
    state.counters["MB/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * text.size()) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadDataFile);

// Baseline: the same text already in memory, split at tabs and line feeds, every field parsed.
void BM_FromCharsLoop(benchmark::State& state) {
    TempApp temp;
    const std::string text = full_spectrum_file(temp);
    // The numbers start after a line holding only '#'. The match is three characters long, so a
    // match at 400 puts the body at 403.
    const std::size_t body = text.find("\n#\n") + 3;
    for (auto _ : state) {
        std::vector<double> values;
        values.reserve(8 * kPixels);
        const char* p = text.data() + body;
        const char* end = text.data() + text.size();
        while (p < end) {
            double v = 0.0;
            // Parsing stops at the first character that is not part of the number, and stepping
            // one past it skips the tab or line feed. An empty field leaves next at p, so 0.0 is
            // stored and the loop still moves on by one.
            auto [next, ec] = std::from_chars(p, end, v);
            values.push_back(v);
            p = next + 1;
        }
        benchmark::DoNotOptimize(values.data());
    }
    // Counts the whole text, header included, as BM_ReadDataFile does, so the two rates compare
    // directly.
    state.counters["MB/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * text.size()) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FromCharsLoop);

}  // namespace
