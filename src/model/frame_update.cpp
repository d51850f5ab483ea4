#include "model/frame_update.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "model/app.h"
#include "model/band_monitoring.h"
#include "model/main_panel_device.h"
#include "model/traces.h"
#include "model/x_axes.h"
#include "platform/fatal.h"
#include "platform/log.h"
#include "platform/text.h"
#include "rask/measurements.h"

namespace tarmel {

namespace {

constexpr const char* kTarget = "Tarmel";

void call(const std::function<void(App&)>& draw, App& app) {
    if (draw) {
        draw(app);
    }
}

// The number of spectra a capture asks for, kept within the allowed count.
std::uint64_t capture_count(const App& app) {
    return std::clamp(app.multi_count, app.multi_count_range.start,
                      std::max(app.multi_count_range.start, app.multi_count_range.end));
}

// Runs that go on without anyone watching them. A person can repeat a single measurement or
// switch live acquisition on again; these runs would silently end instead, so a failing
// instrument holds them rather than stopping them.
bool unattended_run(const App& app) {
    return (app.band_monitoring.running && app.continuous) ||
           (app.multi_running && app.capture_mode == CaptureMode::Periodic);
}

void device_upkeep(App& app, const FrameDialogs& dialogs, FrameEffects& effects) {
    if (app.run_waits_for_device && !unattended_run(app)) {
        // The run ended while it waited; the instrument is treated as at any other time again.
        // Live acquisition, if it goes on, failed along with the run: one more failure stops it.
        app.run_waits_for_device = false;
        app.measurement_retry_pending = true;
    }
    if (app.rask) {
        // While a run waits, a connection proves nothing yet: its next measurement ends the wait.
        if (app.absence_logged && !app.run_waits_for_device) {
            app.absence_logged = false;
            TLOG_INFO(kTarget, "Successfully connected to the device: {}.",
                      escaped_text(app.device_id));
            if (app.band_monitoring.paused) {
                app.band_monitoring.paused = false;
            }
        }
        app.show_connection_warning = false;
        app.connected = true;
        effects.pointer = PointerShape::Default;
        return;
    }

    if (!app.absence_logged) {
        app.absence_logged = true;
        if (!app.device_id.empty()) {
            TLOG_WARN(kTarget, "Connection lost with the device: {}.", escaped_text(app.device_id));
        } else {
            TLOG_WARN(kTarget, "No device connected.");
        }
    }
    app.connected = false;
    if (app.band_monitoring.running) {
        app.band_monitoring.paused = true;
    }
    if (app.show_connection_warning && !app.exit_dialog_open) {
        call(dialogs.connection_warning, app);
    } else {
        app.waiting_for_device = true;
    }
    effects.pointer = PointerShape::Progress;
    // The calm pause also holds after the run has ended, so the frames after a Stop are free.
    platform::Clock& clock = *app.services.clock;
    if (clock.monotonic_now() < app.next_device_attempt) {
        return;
    }
    // Without a port the attempt costs nothing, so a replugged instrument is found at once.
    if (connect_and_identify(app) && !app.rask && app.run_waits_for_device) {
        app.next_device_attempt = clock.monotonic_now() + kRunReconnectPause;
    }
}

void capture_triggered(App& app) {
    app.multi_running = false;
    if (!sync_device_settings(app)) {
        return;
    }
    TLOG_INFO(kTarget, "Started capturing multispectra in trigger mode.");
    // The time limit comes from a clamped control; a value no duration can hold fails the
    // capture like any other capture error instead of reaching the instrument.
    auto limit = rask::Duration::try_from_secs_f64(app.trigger_timeout_s);
    rask::Result<rask::TriggeredCapture> capture =
        limit ? rask::capture_trigged(*app.rask, *limit, capture_count(app))
              : rask::Result<rask::TriggeredCapture>(std::unexpected(limit.error()));
    if (!capture) {
        TLOG_ERROR(kTarget, "Error occurred while capturing multispectra in trigger mode");
        return;
    }
    TLOG_WARN(kTarget, "Missed {} frames.", capture->missed);
    app.multi_raw.clear();
    for (const auto& frame : capture->frames) {
        app.multi_raw.insert(app.multi_raw.end(), frame.samples.begin(), frame.samples.end());
    }
    app.multi_save_request = true;
    TLOG_INFO(kTarget, "Finished capturing multispectra in trigger mode.");
}

void capture_burst(App& app) {
    app.multi_running = false;
    if (!sync_device_settings(app)) {
        return;
    }
    // The instrument needs 2.4 ms between frames beyond the exposure, and at least 0.1 ms of it.
    const double interval_s = (std::max(app.exposure_ms, 0.1) + 2.4) * 0.001;
    auto interval = rask::Duration::try_from_secs_f64(interval_s);
    if (!interval) {
        TLOG_ERROR(kTarget, "Error occurred while capturing multispectra in burst mode: {}",
                   escaped_text(interval.error().message()));
        return;
    }
    TLOG_INFO(kTarget, "Started capturing multispectra in burst mode ({}).",
              duration_debug_text(*interval));
    auto samples =
        rask::meas_cont_dark(*app.rask, *interval, static_cast<std::uint32_t>(capture_count(app)));
    if (!samples) {
        TLOG_ERROR(kTarget, "Error occurred while capturing multispectra in burst mode: {}",
                   escaped_text(samples.error().message()));
        return;
    }
    app.multi_raw = std::move(*samples);
    app.multi_save_request = true;
    TLOG_INFO(kTarget, "Finished capturing multispectra in burst mode.");
}

// The periodic interval in whole nanoseconds, rounded like every other duration the program
// derives from seconds. Comparing the elapsed time with the floating-point sum instead would
// miss the moment at which exactly one interval has passed whenever the sum is not
// representable (10 ms plus 0.2 s adds up to 0.21000000000000002). No interval for a negative
// or NaN sum, nor for one beyond any clock: the capture then waits.
std::optional<std::chrono::nanoseconds> periodic_interval(const App& app) {
    constexpr std::uint64_t kLongestSecs = 1'000'000'000;  // about 31 years
    auto d = rask::Duration::try_from_secs_f64(app.exposure_ms / 1000.0 + app.multi_interval_s);
    if (!d || d->secs() > kLongestSecs) {
        return std::nullopt;
    }
    return std::chrono::seconds(d->secs()) + std::chrono::nanoseconds(d->subsec_nanos());
}

// An unattended run takes no data while its instrument fails, and the instrument is reconnected
// (one reset each time) at once and then every kRunReconnectPause until it measures again. The
// first failure is written to the log; the attempts and absent frames that follow add nothing.
void hold_run(App& app, const rask::Error& error) {
    const platform::Instant now = app.services.clock->monotonic_now();
    if (app.run_waits_for_device) {
        app.next_device_attempt = now + kRunReconnectPause;
        return;
    }
    app.run_waits_for_device = true;
    app.measurement_retry_pending = false;
    app.next_device_attempt = now;
    // This record stands for the absence record too.
    app.absence_logged = true;
    TLOG_WARN(kTarget, "{}",
              device_error_text("Measurement failed; the run waits until the device measures again",
                                error));
}

// A spectrum came from the instrument: a run that waited for it goes on, in the same files.
void measured(App& app) {
    app.measurement_retry_pending = false;
    if (!app.run_waits_for_device) {
        return;
    }
    app.run_waits_for_device = false;
    app.absence_logged = false;
    app.band_monitoring.paused = false;
    TLOG_INFO(kTarget, "The device measures again; the run goes on.");
}

// A failed measurement drops the instrument and is retaken on a fresh connection, which rides
// out an unplugged cable. When the retaken measurement fails as well, reconnecting is no cure:
// the waiting requests are given up instead of resetting the instrument over and over. Runs
// that nobody watches are held instead (`hold_run`).
void measurement_failed(App& app, const rask::Error& error) {
    measurement_failed_after_spectrum(app);
    app.rask.reset();
    app.show_connection_warning = true;
    if (unattended_run(app)) {
        hold_run(app, error);
        return;
    }
    if (!app.measurement_retry_pending) {
        app.measurement_retry_pending = true;
        log_device_error(app, "Measurement failed, retrying on a fresh connection", error);
        return;
    }
    app.measurement_retry_pending = false;
    app.continuous = false;
    app.single_request = false;
    app.background_pending = false;
    app.reference_pending = false;
    log_device_error(app, "Measurement failed again on a fresh connection; acquisition stopped",
                     error);
}

void capture_periodic(App& app) {
    const platform::Instant now = app.services.clock->monotonic_now();
    const std::optional<std::chrono::nanoseconds> interval = periodic_interval(app);
    app.multi_append_request = false;
    if (app.multi_done >= app.multi_count) {
        app.multi_running = false;
        app.multi_finish_request = true;
        return;
    }
    if (!interval || now - app.multi_last < *interval) {
        return;
    }
    if (auto measured = measure_spectrum(app); !measured) {
        measurement_failed(app, measured.error());
        return;
    }
    measured(app);
    store_spectrum(app.traces, app.latest_spectrum);
    app.multi_append_request = true;
    app.multi_done += 1;
    app.multi_last = app.services.clock->monotonic_now();
}

void live_or_single(App& app) {
    app.main_shows_logo = false;
    const bool with_device = app.rask.has_value();
    if (auto measured = measure_spectrum(app); !measured) {
        measurement_failed(app, measured.error());
        return;
    }
    // Without an instrument the frame works on the last spectrum, which proves nothing.
    if (with_device) {
        measured(app);
    }
    store_spectrum(app.traces, app.latest_spectrum);
    app.single_request = false;
    if (app.background_pending) {
        if (app.latest_spectrum) {
            app.background = app.latest_spectrum;
        }
        app.background_pending = false;
    } else if (app.reference_pending) {
        store_reference(app);
        app.reference_pending = false;
    }
}

void acquisition_step(App& app) {
    if (app.multi_running) {
        if (!app.rask) {
            return;
        }
        switch (app.capture_mode) {
            case CaptureMode::Trigger:
                capture_triggered(app);
                return;
            case CaptureMode::Periodic:
                capture_periodic(app);
                return;
            case CaptureMode::Burst:
                capture_burst(app);
                return;
        }
        fatal("Unexpected index");
    }
    if (app.continuous || app.single_request) {
        live_or_single(app);
    } else {
        // Nothing waits for the failed measurement any more.
        app.measurement_retry_pending = false;
    }
}

}  // namespace

FrameEffects frame_update_model(App& app, const FrameInput& input, const FrameDialogs& dialogs) {
    FrameEffects effects;

    app.waiting_for_device = false;
    app.save_single_request = false;
    app.save_multi_request = false;
    app.band_start_stop_request = false;
    app.band_pause_request = false;
    handle_shortcuts(app, input.keys);

    if (input.close_requested && !app.exit_dialog_open) {
        effects.cancel_close = true;
        app.exit_dialog_open = true;
    }
    if (app.exit_dialog_open) {
        effects.title_buttons = {.close = false, .minimise = true, .maximise = false};
        call(dialogs.exit_confirmation, app);
    } else {
        effects.title_buttons = {};
    }

    if (app.shutdown_requested) {
        TLOG_DEBUG(kTarget, "Shutting down..");
        effects.close_window = true;
    }

    effects.fullscreen = app.fullscreen;

    device_upkeep(app, dialogs, effects);

    if (!app.update_window_closed && app.available_update &&
        app.update_status == static_cast<std::int32_t>(UpdateCheckStatus::Checked)) {
        call(dialogs.update_notice, app);
    }
    if (app.freeze_warning_pending && app.connected) {
        call(dialogs.freeze_warning, app);
    }
    if (app.connected && !app.has_calibration) {
        app.x_axes.unit = XAxisUnit::Pixel;
    }

    acquisition_step(app);

    effects.repaint_after = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(1.0 / static_cast<double>(app.repaint_rate_hz)));
    return effects;
}

}  // namespace tarmel
