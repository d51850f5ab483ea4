#include "model/band_monitoring.h"

#include <algorithm>
#include <cmath>

#include "model/app.h"
#include "model/revision.h"
#include "model/save_file.h"
#include "model/x_axes.h"
#include "platform/fatal.h"
#include "platform/log.h"

namespace tarmel {

namespace {

constexpr const char* kTarget = "Tarmel::band_monitoring_tab";

// Default bounds of a band: band 1 starts at the sensor's first wavelength; each new band is a
// third of the sensor's range wide, and the last one runs to the sensor's last wavelength.
constexpr double kBandsAcrossSensorRange = 3.0;

double default_start(bool sensor_class_100) {
    return sensor_wavelength_range(sensor_class_100).min;
}
double default_width(bool sensor_class_100) {
    const Range range = sensor_wavelength_range(sensor_class_100);
    return (range.max - range.min) / kBandsAcrossSensorRange;
}
double default_end(bool sensor_class_100) {
    return sensor_wavelength_range(sensor_class_100).max;
}

Band new_band(double start, double end, bool with_stats) {
    Band band;
    if (with_stats) {
        band.stats = BandStats{};
    }
    band.start = start;
    band.end = end;
    return band;
}

double elapsed_seconds(platform::Instant from, platform::Instant to) {
    if (to <= from) {
        return 0.0;
    }
    const auto elapsed = to - from;
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - whole);
    return static_cast<double>(whole.count()) + static_cast<double>(nanos.count()) / 1e9;
}

}  // namespace

void BandMonitoring::histories_changed() {
    histories_revision = new_revision();
}

Band& BandMonitoring::band1() {
    if (!bands[0]) {
        fatal("band 1 is missing");
    }
    return *bands[0];
}

const Band& BandMonitoring::band1() const {
    if (!bands[0]) {
        fatal("band 1 is missing");
    }
    return *bands[0];
}

BandMonitoring new_band_monitoring(platform::Instant now) {
    BandMonitoring bm;
    bm.bands[0] = new_band(0.0, 0.0, false);
    bm.started_at = now;
    bm.last_sample_at = now;
    bm.histories_changed();
    return bm;
}

void set_wavelength_limits(BandMonitoring& bm, double first, double last, bool sensor_class_100) {
    if (bm.wavelength_limits == std::pair{first, last}) {
        return;
    }
    bm.wavelength_limits = {first, last};
    bm.bands[0] =
        new_band(default_start(sensor_class_100), first + default_width(sensor_class_100), true);
    bm.histories_changed();
}

void add_band(BandMonitoring& bm, bool sensor_class_100) {
    bm.histories_changed();
    if (!bm.bands[1]) {
        const double start = bm.band1().end + kBandGap;
        bm.bands[1] = new_band(start, start + default_width(sensor_class_100), false);
        return;
    }
    // Band 3 ends at the sensor's upper constant; when band 2 already reaches past it, the new
    // band would start above its own end, so its start moves down to keep the least width
    // instead of pushing the end past the sensor's range.
    const double end = default_end(sensor_class_100);
    const double start = std::min(bm.bands[1]->end + kBandGap, end - kBandGap);
    bm.bands[2] = new_band(start, end, false);
}

void remove_band(BandMonitoring& bm) {
    bm.histories_changed();
    if (bm.bands[2]) {
        bm.bands[2].reset();
    } else {
        bm.bands[1].reset();
    }
}

void reset_band_monitoring(BandMonitoring& bm, platform::Instant now) {
    bm.started_at = now;
    bm.last_sample_at = now;
    bm.times.clear();
    bm.histories_changed();
    Band& first = bm.band1();
    first.history.clear();
    first.stats = BandStats{};
    for (std::size_t i = 1; i < kBandCount; ++i) {
        if (bm.bands[i]) {
            bm.bands[i]->history.clear();
        }
    }
}

std::vector<double> values_in_band(std::span<const double> spectrum,
                                   std::span<const double> wavelengths, double start, double end) {
    std::vector<double> kept;
    const std::size_t n = std::min(spectrum.size(), wavelengths.size());
    for (std::size_t i = 0; i < n; ++i) {
        const double w = wavelengths[i];
        if (start <= w && w <= end) {
            kept.push_back(spectrum[i]);
        }
    }
    return kept;
}

void update_band(Band& band, const std::optional<Spectrum>& spectrum,
                 std::span<const double> wavelengths) {
    double value = 0.0;
    if (spectrum) {
        double sum = 0.0;
        std::size_t count = 0;
        const std::size_t n = std::min(spectrum->size(), wavelengths.size());
        for (std::size_t i = 0; i < n; ++i) {
            const double w = wavelengths[i];
            if (band.start <= w && w <= band.end) {
                sum += (*spectrum)[i];
                ++count;
            }
        }
        if (count > 0) {
            value = sum / static_cast<double>(count);
        }
    }
    band.history.push_back(value);

    if (!band.stats) {
        return;
    }
    const double n = static_cast<double>(band.history.size());
    double sum = 0.0;
    for (double x : band.history) {
        sum += x;
    }
    const double mean = sum / n;
    double squares = 0.0;
    for (double x : band.history) {
        squares += (x - mean) * (x - mean);
    }
    band.stats->mean = mean;
    band.stats->std_dev = std::sqrt(squares / n);
    band.stats->rel_dev = (value - mean) / mean;
}

void sample_bands(BandMonitoring& bm, const std::optional<Spectrum>& spectrum,
                  std::span<const double> wavelengths, platform::Instant now) {
    bm.times.push_back(elapsed_seconds(bm.started_at, now));
    bm.histories_changed();

    Band& first = bm.band1();
    update_band(first, spectrum, wavelengths);
    if (first.stats && !first.history.empty()) {
        const double x = first.history.back();
        // A NaN value must not become an extreme either: nothing could ever replace it.
        if (!std::isnan(x)) {
            BandStats& s = *first.stats;
            if (!s.max || x > *s.max) {
                s.max = x;
            }
            if (!s.min || x < *s.min) {
                s.min = x;
            }
        }
    }
    for (std::size_t i = 1; i < kBandCount; ++i) {
        if (bm.bands[i]) {
            update_band(*bm.bands[i], spectrum, wavelengths);
        }
    }

    if (bm.times.size() > bm.max_data) {
        bm.times.pop_front();
        for (auto& band : bm.bands) {
            if (band && !band->history.empty()) {
                band->history.pop_front();
            }
        }
    }
}

void start_band_monitoring(App& app, double frame_time) {
    BandMonitoring& bm = app.band_monitoring;
    app.band_shows_logo = false;
    bm.paused = false;
    bm.running = true;
    TLOG_INFO(kTarget, "Started Band Monitoring.");
    reset_band_monitoring(bm, app.services.clock->monotonic_now());
    bm.final_row_written = false;
    bm.sampled_spectrum = app.spectra_measured;
    app.continuous = true;
    app.save_options.bm_path.reset();
    start_band_monitoring_files(app, frame_time);
}

void stop_band_monitoring(App& app, double frame_time) {
    BandMonitoring& bm = app.band_monitoring;
    app.band_shows_logo = false;
    bm.paused = false;
    bm.running = false;
    // The final row has already finished the files. The flag, not the history length, tells: a
    // maximum changed since the last sample can equal the length without a final row, or differ
    // from it after one. The finish reports a failed file or lost rows itself.
    if (!bm.final_row_written) {
        finish_band_monitoring_files(app, frame_time);
    }
    TLOG_INFO(kTarget, "Finished Band Monitoring.");
}

bool band_pause_allowed(const App& app) {
    return app.continuous && app.band_monitoring.running && app.connected &&
           !app.run_waits_for_device;
}

void toggle_band_pause(App& app) {
    BandMonitoring& bm = app.band_monitoring;
    if (!band_pause_allowed(app)) {
        return;
    }
    if (bm.paused) {
        TLOG_INFO(kTarget, "Resumed Band Monitoring.");
    } else {
        TLOG_INFO(kTarget, "Paused Band Monitoring.");
    }
    bm.paused = !bm.paused;
}

void measurement_failed_after_spectrum(App& app) {
    app.band_monitoring.sampled_spectrum = app.spectra_measured;
}

void sample_when_due(App& app, double frame_time) {
    BandMonitoring& bm = app.band_monitoring;
    if (!app.continuous || !bm.running || bm.paused) {
        return;
    }
    platform::Clock& clock = *app.services.clock;
    if (clock.monotonic_now() - bm.last_sample_at < bm.interval) {
        return;
    }
    // Only a spectrum measured since the last sample makes a new one: while the instrument is
    // away or failing the last spectrum would be written again, and before the first measurement
    // there is nothing to write at all.
    if (app.spectra_measured == bm.sampled_spectrum) {
        return;
    }
    bm.sampled_spectrum = app.spectra_measured;
    bm.last_sample_at = clock.monotonic_now();
    const std::optional<Spectrum> spectrum = app.latest_spectrum;
    const Spectrum wavelengths = app.x_axes[XAxisUnit::Micrometre].values;
    const std::uint64_t before = bm.band1().history.size();
    sample_bands(bm, spectrum, wavelengths, clock.monotonic_now());

    // A sample that finds the maximum already reached writes nothing: after the final row, and
    // after a maximum lowered to the count or below it during the run. The histories then keep
    // their length (the trim drops one value per sample), so the plots and statistics lose
    // nothing; files that no final row has finished are left for Stop to finish.
    const std::uint64_t max = std::max<std::uint64_t>(bm.max_data, 1);
    if (before >= max) {
        return;
    }
    const std::uint64_t n = bm.band1().history.size();
    if (n < max) {
        // A maximum raised after the final row opens the files for rows again.
        bm.final_row_written = false;
        append_band_monitoring_row(app, frame_time);
        if (n == max - 1) {
            app.band_final_row_pending = true;
        }
    } else if (n == max) {
        // The sample that reaches the maximum writes the final row: also the first one of a
        // maximum of 1, and the next one after a maximum lowered to one above the count.
        app.band_final_row_pending = false;
        bm.final_row_written = true;
        append_band_monitoring_row(app, frame_time);
        finish_band_monitoring_files(app, frame_time);
        TLOG_INFO(kTarget, "Band Monitoring maximum number of data reached.");
    }
}

}  // namespace tarmel
