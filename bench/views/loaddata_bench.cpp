// CPU time of one headless Load Data frame (top bar, icon bar, settings panel, the plot with the
// live spectrum, the file's Background and Reference, five traces and the target-range lines
// around the selected one, cross-hair) after importing a data file of eight rows of 1 000 000
// values each, against the same page with a file of the instrument's 2048 values a row, in the
// same run. The file is imported through "Import file" from a temporary folder. Nothing is
// rasterised.
//
// Counters: the resident memory of the process after the import and the frames before the timed
// ones (`resident_MB`), before the import (`before_import_MB`; the headless context with its font
// atlas), the size of the file's values as doubles (`values_MB`), the ratios of the resident
// memory and of its growth since before the import to that size (`resident_per_values`,
// `growth_per_values`), and the wall time of the first frame after the import, which converts
// and traces the file's lines (`first_frame_ms`).
//
// The large file's frame is timed once more with the test item log recording, as the UI tests and
// the harness (TARMEL_TEST_ITEMS) run it: what the log keeps of each plot line costs every frame.
//
//   build/bench/views/views_loaddata_bench --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "headless_frame.h"
#include "model/app.h"
#include "model/loaddata.h"
#include "platform/desktop.h"
#include "temp_folder.h"
#include "ui_driver.h"
#include "views/app_update.h"

namespace {

using tarmel::App;

constexpr std::size_t kRows = 8;

class PickingDesktop final : public tarmel::platform::DesktopServices {
  public:
    explicit PickingDesktop(std::filesystem::path file) : file_(std::move(file)) {}
    std::optional<std::filesystem::path> pick_file() override { return file_; }
    std::optional<std::filesystem::path> pick_folder() override { return std::nullopt; }
    void open_url(std::string_view) override {}
    std::expected<void, std::string> open_mail(std::string_view) override { return {}; }

  private:
    std::filesystem::path file_;
};

// A Raw data file of `n` values a row, as the program writes it: wavelengths from 1.6 to 5.2 μm,
// a Background, a Reference and five traces with a little noise on them, written once per run.
std::filesystem::path data_file(std::size_t n) {
    const auto path = tarmel::testing::process_temp_folder() / fmt::format("rows_{}.csv", n);
    if (std::filesystem::exists(path)) {
        return path;
    }
    std::ofstream out(path, std::ios::binary);
    out << "# Software: Tarmel v1.0.2\n"
           "# Device Serial Number: A123\n"
           "# Start DateTime: 2026-03-14T10:00:00+01:00\n"
           "# Exposure Time [ms]: 12.5\n"
           "# Number of Averages: 4\n"
           "# Trace Mode: Raw\n"
           "# Rows: Wavelength [um], !Background, !Reference, Trace*\n"
        << fmt::format("# Columns: Pixel[0:{}]\n", n - 1) << "#\n";
    unsigned seed = 12345;
    std::string line;
    for (std::size_t row = 0; row < kRows; ++row) {
        line.clear();
        for (std::size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / static_cast<double>(n - 1);
            seed = seed * 1103515245u + 12345u;
            const double noise = static_cast<double>((seed >> 16) % 11) - 5.0;
            double v = 0;
            if (row == 0) {
                v = 1.6 + 3.6 * t;
            } else if (row == 1) {
                v = 1000 + noise;
            } else if (row == 2) {
                v = 60000 + noise;
            } else {
                v = 30000 + 20000 * std::sin(t * 12.0 + static_cast<double>(row)) + noise;
            }
            fmt::format_to(std::back_inserter(line), "{}{:.6g}", i == 0 ? "" : "\t", v);
        }
        line += '\n';
        out << line;
    }
    return path;
}

// Resident memory of this process in bytes ("VmRSS" of /proc/self/status).
double resident_bytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) {
            return std::stod(line.substr(6)) * 1024.0;
        }
    }
    return 0;
}

void run(benchmark::State& state, std::size_t n, bool item_log = false) {
    const std::filesystem::path file = data_file(n);
    App app = tarmel::bench::connected_app(1.5, 5.3);
    app.tab = tarmel::Tab::Third;
    app.services.desktop = std::make_shared<PickingDesktop>(file);
    tarmel::Spectrum live(tarmel::kPixelCount);
    for (std::size_t i = 0; i < live.size(); ++i) {
        live[i] = 30000 + 20000 * std::sin(static_cast<double>(i) * 0.01);
    }

    tarmel::testing::UiDriver ui([&] { tarmel::draw_pages(app, tarmel::standard_pages()); });
    ImGui::SetCurrentContext(ui.context());
    // The program runs without the test item log; the tests and the harness with it.
    tarmel::ui::set_item_log_enabled(item_log);
    // The pointer over the plot, so the cross-hair and the hover label are built as well.
    ui.move_mouse({900, 350});
    ui.run_frames(2);
    const double before = resident_bytes();
    tarmel::import_data_file(app, 0.0);
    if (app.imported.load_failed) {
        state.SkipWithError(app.imported.status_text.c_str());
        return;
    }
    app.latest_spectrum = live;
    const auto start = std::chrono::steady_clock::now();
    ui.run_frames(1);
    const std::chrono::duration<double, std::milli> first =
        std::chrono::steady_clock::now() - start;
    ui.run_frames(2);
    const double resident = resident_bytes();
    for (auto _ : state) {
        ui.run_frames(1);
    }
    const double values = static_cast<double>(kRows * n * sizeof(double));
    constexpr double kMB = 1024.0 * 1024.0;
    state.counters["values_MB"] = values / kMB;
    state.counters["before_import_MB"] = before / kMB;
    state.counters["resident_MB"] = resident / kMB;
    state.counters["resident_per_values"] = resident / values;
    state.counters["growth_per_values"] = (resident - before) / values;
    state.counters["first_frame_ms"] = first.count();
}

void BM_LoadDataFrameEightRowsOfAMillion(benchmark::State& state) {
    run(state, 1'000'000);
}
void BM_LoadDataFrameEightRowsOf2048(benchmark::State& state) {
    run(state, tarmel::kPixelCount);
}
void BM_LoadDataFrameEightRowsOfAMillionWithItemLog(benchmark::State& state) {
    run(state, 1'000'000, true);
}

// The small file first: memory the large one leaves to the allocator would count for it.
BENCHMARK(BM_LoadDataFrameEightRowsOf2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDataFrameEightRowsOfAMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDataFrameEightRowsOfAMillionWithItemLog)->Unit(benchmark::kMillisecond);

}  // namespace
