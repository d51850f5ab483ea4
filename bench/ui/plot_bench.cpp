// CPU time to build one frame holding the main plot with seven 2048-point lines (headless: no
// rasterising), against a frame with an empty plot measured in the same run.
//
//   build/bench/ui/ui_plot_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true

#include "ui/fonts.h"
#include "ui/plot.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using namespace tarmel::ui;

class Headless {
  public:
    Headless() {
        context_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1280, 800);
        io.DeltaTime = 1.0f / 60.0f;
        io.IniFilename = nullptr;
        io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
        if (!build_fonts(*io.Fonts)) {
            std::abort();
        }
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsAlpha8(&pixels, &w, &h);
        set_theme(Theme::Dark);
        io.MousePos = ImVec2(700, 300);  // over the plot: cross-hair and hover label are built too
    }
    ~Headless() {
        release_context(context_);
        ImGui::DestroyContext(context_);
    }

  private:
    ImGuiContext* context_;
};

// Seven spectra and their x values, as the views hold them.
struct Data {
    std::vector<double> x = std::vector<double>(2048);
    std::vector<std::vector<double>> y =
        std::vector<std::vector<double>>(7, std::vector<double>(2048));
    Data() {
        for (int i = 0; i < 2048; ++i) {
            x[i] = 1.5 + 4.0 * i / 2047.0;
            for (int l = 0; l < 7; ++l) {
                y[l][i] = 30000 + 25000 * std::sin(i * 0.01 + l);
            }
        }
    }
};

void frame(const Data& data, int lines) {
    ImGui::NewFrame();
    begin_frame();
    {
        Panel central = Panel::central();
        PlotOptions options{.y_label = "Pixel Counts", .min_y_axis_width = 60};
        options.navigation = Navigation::none();
        plot("plot", options, [&](PlotUi& p) {
            p.set_bounds({1.5, 5.5, 0, 65536});
            for (int l = 0; l < lines; ++l) {
                // Every line gets its own copy of the points each frame.
                std::vector<PlotPoint> points(data.x.size());
                for (std::size_t i = 0; i < points.size(); ++i) {
                    points[i] = {data.x[i], data.y[l][i]};
                }
                p.line({.name = "Trace",
                        .color = rgb(164, 29, 33),
                        .width = 1.5f,
                        .points = std::move(points)});
            }
            if (auto at = p.pointer()) {
                p.vline("", at->x, rgb(160, 160, 160), 0.7f);
                p.hline("", at->y, rgb(160, 160, 160), 0.7f);
                p.text(*at, "x = 2.000\ny = 30000", 13);
            }
        });
    }
    ImGui::Render();
}

void BM_FrameEmptyPlot(benchmark::State& state) {
    Headless headless;
    const Data data;
    for (auto _ : state) {
        frame(data, 0);
    }
}
BENCHMARK(BM_FrameEmptyPlot)->Unit(benchmark::kMillisecond);

void BM_FrameSevenLines(benchmark::State& state) {
    Headless headless;
    const Data data;
    for (auto _ : state) {
        frame(data, 7);
    }
    state.counters["points"] = 7 * 2048;
}
BENCHMARK(BM_FrameSevenLines)->Unit(benchmark::kMillisecond);

}  // namespace
