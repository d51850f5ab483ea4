#include "views/band_monitoring_plots.h"

#include <fmt/format.h>

#include <algorithm>

#include "model/app.h"
#include "ui/keys.h"
#include "views/plots.h"

namespace tarmel {

namespace {

constexpr const char* kBandLineNames[kBandCount] = {"Avg Value - Range 1", "Avg Value - Range 2",
                                                    "Avg Value - Range 3"};

// The live spans are shaded lightly enough for the spectrum to show through.
constexpr float kSpanFillFactor = 0.1f;
constexpr float kDeviationLineFactor = 0.6f;

// A band's history can hold tens of thousands of samples, which arrive a few times a second at
// most: the plot keeps the line's path until the histories change.
ui::Line band_line(std::size_t k, const BandMonitoring& bm) {
    return {.name = kBandLineNames[k],
            .color = band_color(k),
            .width = kBandLineWidth,
            .series = {&bm.times, &bm.bands[k]->history},
            .points_key = (bm.histories_revision << 2) | (k + 1)};
}

// Band 1's mean, its ±p % lines with the shaded band between them over the sampled span, its
// maximum and its minimum, as far as they exist and are switched on.
void statistics_items(ui::PlotUi& plot, const BandStats& stats, const std::deque<double>& times) {
    if (stats.mean) {
        const double mean = *stats.mean;
        plot.hline("Mean Value", mean, kMeanColor, kStatisticsLineWidth);
        if (stats.show_deviation && !times.empty()) {
            const int p = stats.deviation_percent;
            const double reach = static_cast<double>(p) * mean / 100.0;
            const ui::Color dim = kMeanColor.linear_multiply(kDeviationLineFactor);
            plot.hline(fmt::format("+{}%", p), mean + reach, dim, kDeviationLineWidth);
            plot.hline(fmt::format("-{}%", p), mean - reach, dim, kDeviationLineWidth);
            plot.line({.color = kMeanColor,
                       .width = 0,
                       .fill_to = static_cast<double>(static_cast<float>(mean - reach)),
                       .points = {{times.front(), mean + reach}, {times.back(), mean + reach}}});
        }
    }
    if (stats.max && stats.show_max) {
        plot.hline("Max Value", *stats.max, kMaxColor, kStatisticsLineWidth);
    }
    if (stats.min && stats.show_min) {
        plot.hline("Min Value", *stats.min, kMinColor, kStatisticsLineWidth);
    }
}

ui::PlotBounds live_plot_bounds(const XAxis& micrometre) {
    const Spectrum& w = micrometre.values;
    if (!w.empty() && w.back() > w.front()) {
        return {w.front(), w.back(), 0, kFullScale};
    }
    // No instrument has given wavelengths yet (they are all zero): a span without width cannot be
    // shown, so the plot shows the sensor's range, as the main plot does.
    return {micrometre.full_range.min, micrometre.full_range.max, 0, kFullScale};
}

}  // namespace

ui::Color band_color(std::size_t k) {
    const Rgba c = kBandColors.at(k);
    return {c.r, c.g, c.b, c.a};
}

void band_live_plot(ui::PlotUi& plot, const std::optional<Spectrum>& latest,
                    const XAxis& micrometre, const BandMonitoring& bm) {
    const Spectrum& wavelengths = micrometre.values;
    // Every frame: dragging or zooming this plot has no lasting effect.
    plot.set_bounds(live_plot_bounds(micrometre));
    plot.line({.name = "Live",
               .color = kLiveColor,
               .width = 1.5f,
               .points = line_points(latest, wavelengths)});
    for (std::size_t k = 0; k < kBandCount; ++k) {
        if (!bm.bands[k]) {
            continue;
        }
        const Band& band = *bm.bands[k];
        const ui::Color color = band_color(k);
        plot.polygon({.corners = {{band.end, kFullScale},
                                  {band.start, kFullScale},
                                  {band.start, 0},
                                  {band.end, 0}},
                      .fill = color.linear_multiply(kSpanFillFactor),
                      .stroke = color,
                      .stroke_width = kBandLineWidth});
    }
}

ui::PlotResponse show_band_live_plot(const App& app) {
    ui::PlotOptions options{.x_label = "Wavelength [μm]",
                            .y_label = "Pixel Counts",
                            .min_y_axis_width = 30,
                            .y_tick_format = ui::exponent_tick};
    options.size = {kLivePlotWidth, kLivePlotHeight};
    return ui::plot(kLivePlotId, options, [&](ui::PlotUi& p) {
        band_live_plot(p, app.latest_spectrum, app.x_axes[XAxisUnit::Micrometre],
                       app.band_monitoring);
    });
}

std::optional<ZoomKey> zoom_key() {
    if (ui::key_pressed(ui::Key::Equal) || ui::key_pressed(ui::Key::KeypadAdd)) {
        return ZoomKey::In;
    }
    if (ui::key_pressed(ui::Key::Minus) || ui::key_pressed(ui::Key::KeypadSubtract)) {
        return ZoomKey::Out;
    }
    return std::nullopt;
}

void band_time_plot_items(ui::PlotUi& plot, std::optional<ZoomKey> zoom, const BandMonitoring& bm) {
    if (zoom && plot.hovered()) {
        if (const auto at = plot.pointer()) {
            const double factor = *zoom == ZoomKey::In ? 1.1 : 0.9;
            plot.zoom(factor, factor, *at);
        }
    }
    plot.line(band_line(0, bm));
    if (bm.multi_range) {
        for (std::size_t k = 1; k < kBandCount; ++k) {
            if (bm.bands[k]) {
                plot.line(band_line(k, bm));
            }
        }
        return;
    }
    if (const auto& stats = bm.band1().stats) {
        statistics_items(plot, *stats, bm.times);
    }
}

ui::PlotResponse band_time_plot(const BandMonitoring& bm) {
    const std::optional<ZoomKey> zoom = zoom_key();
    const ui::PlotOptions options{
        .x_label = "Time [s]", .y_label = "Pixel Counts", .min_y_axis_width = 60};
    return ui::plot(kTimePlotId, options,
                    [&](ui::PlotUi& p) { band_time_plot_items(p, zoom, bm); });
}

}  // namespace tarmel
