#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "model/color.h"
#include "model/spectrum.h"
#include "platform/clock.h"

namespace tarmel {

struct App;

inline constexpr std::size_t kBandCount = 3;
// The default and largest maximum number of samples.
inline constexpr std::uint64_t kBandHistoryCapacity = 50000;
// Least gap between neighbouring band bounds, in μm.
inline constexpr double kBandGap = 0.01;
inline constexpr std::array<Rgba, kBandCount> kBandColors = {
    Rgba{239, 121, 138}, Rgba{240, 230, 140}, Rgba{156, 39, 176}};

// Statistics of band 1 and the display settings of its time plot.
struct BandStats {
    std::optional<double> max;  // since Start, never trimmed
    std::optional<double> min;  // since Start, never trimmed
    std::optional<double> mean;
    std::optional<double> std_dev;  // population form
    std::optional<double> rel_dev;  // (latest - mean) / mean
    std::int32_t deviation_percent = 1;
    bool show_deviation = true;
    bool show_max = true;
    bool show_min = true;
};

// An inclusive wavelength range in μm with one mean value per sample.
struct Band {
    std::optional<BandStats> stats;  // band 1 only
    std::deque<double> history;
    double start = 0.0;
    double end = 0.0;
};

struct BandMonitoring {
    // Band 1 is always present; band 3 only while band 2 is.
    std::array<std::optional<Band>, kBandCount> bands;
    // Seconds since Start, oldest first; grows and shrinks with the histories.
    std::deque<double> times;
    platform::Instant started_at;
    platform::Instant last_sample_at;
    std::chrono::nanoseconds interval = std::chrono::seconds{1};
    // First and last wavelength of the connected instrument.
    std::pair<double, double> wavelength_limits{0.0, 0.0};
    std::uint64_t max_data = kBandHistoryCapacity;
    bool running = false;
    bool paused = false;
    bool multi_range = false;
    // The run's final row has been written: no more rows until the maximum rises above the count.
    bool final_row_written = false;
    // App.spectra_measured at the last sample or at Start: a sample needs a newer spectrum.
    std::uint64_t sampled_spectrum = 0;
    // Names what `times` and the bands' histories hold: every change of them takes a number that
    // no other change in this process had (`histories_changed`), so that their drawing can be
    // kept until the next change. Whatever changes them calls it; the functions below do.
    std::uint64_t histories_revision = 0;

    void histories_changed();

    Band& band1();
    const Band& band1() const;
};

// The start-up state: band 1 at (0, 0) without statistics, no bands 2 and 3, both instants `now`.
BandMonitoring new_band_monitoring(platform::Instant now);

// Adopts the connected instrument's wavelength limits. New limits rebuild band 1 (default bounds,
// fresh statistics, empty history); the same limits change nothing.
void set_wavelength_limits(BandMonitoring& bm, double first, double last, bool sensor_class_100);

// Adds band 2 after band 1, or band 3 after band 2.
void add_band(BandMonitoring& bm, bool sensor_class_100);

// Removes band 3, or band 2 when there is no band 3.
void remove_band(BandMonitoring& bm);

// Empties every history and the sample times, gives band 1 fresh statistics and restarts the
// clock of the run at `now`.
void reset_band_monitoring(BandMonitoring& bm, platform::Instant now);

// The spectrum values whose wavelength lies in [start, end], over the shorter of both arrays.
std::vector<double> values_in_band(std::span<const double> spectrum,
                                   std::span<const double> wavelengths, double start, double end);

// Appends the band's mean value for this spectrum (0.0 without one, or with no pixel in the
// band) and recomputes the statistics of a band that has them.
void update_band(Band& band, const std::optional<Spectrum>& spectrum,
                 std::span<const double> wavelengths);

// Takes one sample at `now` of every present band and keeps at most `max_data` of them.
void sample_bands(BandMonitoring& bm, const std::optional<Spectrum>& spectrum,
                  std::span<const double> wavelengths, platform::Instant now);

// The run transitions, driven by the page's buttons and shortcuts. `frame_time` is the frame clock
// in seconds, recorded with the save results they produce.
void start_band_monitoring(App& app, double frame_time);
void stop_band_monitoring(App& app, double frame_time);
// Whether Pause and Continue act: live acquisition is on, monitoring runs and the instrument
// measures. While the instrument is away or failing the run is held by the frame update and goes
// on by itself once the instrument measures again.
bool band_pause_allowed(const App& app);
// Pause or Continue; ignored unless `band_pause_allowed`.
void toggle_band_pause(App& app);

// The measurement after the latest spectrum failed: that spectrum makes no sample. It is no
// longer what the instrument sees, and a sample taken now would date it to a later time than it
// was measured at (by as much as a read time-out).
void measurement_failed_after_spectrum(App& app);

// The per-frame step: takes a sample once the interval has passed since the last one and a
// spectrum was measured since then, and writes its row to the band-monitoring files until the
// maximum number of data is reached.
void sample_when_due(App& app, double frame_time);

}  // namespace tarmel
