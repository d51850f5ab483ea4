#include "model/frame_update.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "model/app.h"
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

void device_upkeep(App& app, const FrameDialogs& dialogs, FrameEffects& effects) {
    if (app.rask) {
        if (app.absence_logged) {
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
    connect_and_identify(app);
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
                   interval.error());
        return;
    }
    TLOG_INFO(kTarget, "Started capturing multispectra in burst mode ({}).",
              duration_debug_text(*interval));
    auto samples =
        rask::meas_cont_dark(*app.rask, *interval, static_cast<std::uint32_t>(capture_count(app)));
    if (!samples) {
        TLOG_ERROR(kTarget, "Error occurred while capturing multispectra in burst mode: {}",
                   samples.error());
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

// A failed measurement drops the instrument and is retaken on a fresh connection, which rides
// out an unplugged cable. When the retaken measurement fails as well, reconnecting is no cure:
// the waiting requests are given up instead of resetting the instrument over and over.
void measurement_failed(App& app, const rask::Error& error) {
    app.rask.reset();
    app.show_connection_warning = true;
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
    if (app.multi_running && app.capture_mode == CaptureMode::Periodic) {
        // The rows taken so far stay in the file, which is finished as at the end of the count.
        app.multi_running = false;
        app.multi_finish_request = true;
    }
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
    app.measurement_retry_pending = false;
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
        app.measurement_retry_pending = false;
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
