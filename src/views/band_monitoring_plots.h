#pragma once

// The Band Monitoring page's two plots: the live plot in the side panel (the latest spectrum
// against wavelength with the bands shaded over it, on fixed bounds) and the time plot in the
// central panel (each band's value since Start and, with band 1 alone, its mean, ±p % band,
// maximum and minimum; it zooms with the +/- keys while the pointer is over it).

#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "model/band_monitoring.h"
#include "model/spectrum.h"
#include "model/x_axes.h"
#include "ui/color.h"
#include "ui/plot.h"

namespace tarmel {

struct App;

inline constexpr std::string_view kLivePlotId = "second_tab";
inline constexpr std::string_view kTimePlotId = "band_time_plot";
inline constexpr float kLivePlotWidth = 290;
inline constexpr float kLivePlotHeight = 200;
// The counts' full scale: the live plot's fixed y range and the height of the band spans.
inline constexpr double kFullScale = 65536;

inline constexpr ui::Color kLiveColor = ui::rgb(164, 29, 33);
inline constexpr ui::Color kMeanColor = ui::rgb(255, 203, 64);
inline constexpr ui::Color kMaxColor = ui::rgb(4, 189, 152);
inline constexpr ui::Color kMinColor = ui::rgb(0, 0, 139);
inline constexpr float kBandLineWidth = 2.0f;
inline constexpr float kStatisticsLineWidth = 1.5f;
inline constexpr float kDeviationLineWidth = 1.0f;

// Band k's colour (k from 0).
ui::Color band_color(std::size_t k);

// The build function of the live plot: the "Live" line and one span per band on fixed bounds, x
// from the first to the last wavelength (the μm axis's full range while the wavelengths span no
// width, as before any instrument), y the counts' full scale.
void band_live_plot(ui::PlotUi& plot, const std::optional<Spectrum>& latest,
                    const XAxis& micrometre, const BandMonitoring& bm);
// The live plot "second_tab", 290 × 200, counts in exponent notation.
ui::PlotResponse show_band_live_plot(const App& app);

enum class ZoomKey { In, Out };
// In for the Equals or Plus key pressed in this frame, Out for the Minus key.
std::optional<ZoomKey> zoom_key();

// The build function of the time plot.
void band_time_plot_items(ui::PlotUi& plot, std::optional<ZoomKey> zoom, const BandMonitoring& bm);
// The time plot with automatic bounds and the widget's navigation, filling the space it is given.
ui::PlotResponse band_time_plot(const BandMonitoring& bm);

}  // namespace tarmel
