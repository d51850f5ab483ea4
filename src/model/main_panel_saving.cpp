/*
 * Decides when spectra may be saved, starts and ends multi-spectra captures, and keeps the results
 * that the status line shows. Everything happens on the App passed in: starting a capture either
 * sets `multi_running` or leaves a pending freeze warning with its text. The request flags are
 * turned into calls of the file writer by `service_multi_requests`, which a restart also uses to
 * flush the old capture. Callers pass `now` on the scale of `frame_clock_seconds`, so that stamps
 * and visibility checks compare on one clock.
 */
#include "model/main_panel_saving.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "model/app.h"
#include "model/data_text.h"
#include "model/save_file.h"
#include "platform/fatal.h"
#include "platform/log.h"
#include "platform/text.h"

namespace tarmel {

namespace {

constexpr const char* kTarget = "Tarmel::main_panel";

// Per frame of a burst, on top of the exposure; the frame update gives the instrument the same.
constexpr double kBurstFrameOverheadMs = 2.4;
constexpr double kMinBurstExposureMs = 0.1;

// Captures expected to block at least this long ask first.
constexpr std::chrono::seconds kFreezeWarningFrom{1};

// A result stays at least this long before a pointer movement may hide it.
constexpr double kStatusMinSeconds = 2.0;

}  // namespace

double frame_clock_seconds(const App& app) {
    const auto since_epoch = app.services.clock->monotonic_now().time_since_epoch();
    return std::chrono::duration<double>(since_epoch).count();
}

bool has_file_name(const SaveOptions& options) {
    return !options.file_name.empty() || options.auto_naming;
}

bool single_save_allowed(const App& app) {
    const auto& traces = app.traces.traces;
    const bool any_data = std::any_of(traces.begin(), traces.end(),
                                      [](const Trace& t) { return t.data.has_value(); });
    return has_file_name(app.save_options) && any_data;
}

bool multi_save_allowed(const App& app) {
    return has_file_name(app.save_options) && app.connected;
}

void save_single_and_record(App& app, double now) {
    app.last_save_multi = false;
    const auto result = save_single_spectrum(app);
    SaveOptions& o = app.save_options;
    // Stamped on failure too: a kind whose stamp is still infinite shows nothing, so the failure
    // would go unseen.
    o.single_saved_at = now;
    o.status_dismissed = false;
    o.single_failed = !result.has_value();
    if (!result) {
        // A refused name made no path; the record then names what was typed.
        const std::string file =
            quoted_path(o.single_path ? *o.single_path : std::filesystem::path(o.file_name));
        TLOG_ERROR(kTarget, "Failed to save file '{}': {}", file, escaped_text(result.error()));
        return;
    }
    TLOG_INFO(kTarget, "Successfully saved file '{}'.", debug_path(o.single_path));
}

bool multi_capture_under_way(const App& app) {
    return app.multi_running || app.multi_save_request;
}

std::chrono::nanoseconds burst_freeze_estimate(const App& app) {
    // With an exposure of 10 ms, 100 frames give 12.4 * 100 / 1000 = 1.24 s, which makes
    // `start_multi_capture` ask first; 50 frames give 0.62 s and start without asking.
    const double per_frame_ms =
        std::max(app.exposure_ms, kMinBurstExposureMs) + kBurstFrameOverheadMs;
    const double seconds = per_frame_ms * static_cast<double>(app.multi_count) / 1000.0;
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(seconds));
}

void start_multi_capture(App& app, double now) {
    app.last_save_multi = true;
    switch (app.capture_mode) {
        case CaptureMode::Periodic:
            if (app.multi_running) {
                // Starting over must not leave the running capture's file without its last row
                // and its end.
                service_multi_requests(app, now);
                stop_periodic_capture(app, now);
            }
            // The stop above clears this flag, so it is set only afterwards.
            app.multi_running = true;
            app.multi_done = 0;
            app.multi_last = app.services.clock->monotonic_now();
            TLOG_INFO(kTarget, "Started capturing multispectra in periodic mode.");
            // This resets the row counts and replaces the recorded path, so it has to come after
            // the old capture's finish has reported them.
            start_multispectra_file(app, now);
            return;
        case CaptureMode::Burst: {
            const auto estimate = burst_freeze_estimate(app);
            if (estimate >= kFreezeWarningFrom) {
                // Nothing is started here: only the question and its text are left in App.
                app.freeze_warning_pending = true;
                app.freeze_warning_text = fmt::format(
                    "This action will temporarily freeze the program for approximately {:.2f}s.",
                    std::chrono::duration<double>(estimate).count());
            } else {
                app.multi_running = true;
            }
            return;
        }
        case CaptureMode::Trigger:
            // Only the timeout decides, not the number of triggers: 0.9 s starts at once whatever
            // `multi_count` is.
            if (app.trigger_timeout_s >= 1.0) {
                app.freeze_warning_pending = true;
                app.freeze_warning_text = fmt::format(
                    "This action will temporarily freeze the program until either\n{} trigger "
                    "events occur or {}s have passed.",
                    app.multi_count, number_text(app.trigger_timeout_s));
            } else {
                app.multi_running = true;
            }
            return;
    }
    // All three cases return, so only a mode that none of them names gets here.
    fatal("Unexpected index");
}

void stop_periodic_capture(App& app, double now) {
    app.multi_running = false;
    // The finish itself keeps a failure on show instead of a success the file never had.
    finish_multispectra_file(app, now);
    TLOG_INFO(kTarget, "Finished capturing multispectra in periodic mode.");
}

void service_multi_requests(App& app, double now) {
    // The order of the three requests matters when several are pending: the file must exist before
    // its row, and the row must be counted before the finish reports whether any were lost.
    if (app.multi_save_request) {
        app.multi_save_request = false;
        start_multispectra_file(app, now);
    }
    if (app.multi_append_request) {
        app.multi_append_request = false;
        append_multispectra_row(app, now);
    }
    if (app.multi_finish_request) {
        app.multi_finish_request = false;
        finish_multispectra_file(app, now);
        TLOG_INFO(kTarget, "Finshed capturing multispectra in periodic mode.");
    }
}

void update_auto_includes(App& app) {
    SaveOptions& o = app.save_options;
    // The seen flag makes this happen once per appearance. If the user switches the include flag
    // off while the background stays, it remains off; once the background goes, the flag is reset
    // and the next one is included again.
    if (!o.background_seen && app.background) {
        o.background_seen = true;
        o.include_background = true;
    }
    if (!o.reference_seen && app.reference) {
        o.reference_seen = true;
        o.include_reference = true;
    }
    if (!app.background) {
        o.include_background = false;
        o.background_seen = false;
        o.data_mode = YMode::Raw;
    }
    if (!app.reference) {
        o.include_reference = false;
        o.reference_seen = false;
        // Either spectrum missing is enough to force raw data, on every call, so another mode
        // lasts only while both are present.
        o.data_mode = YMode::Raw;
    }
}

bool result_status_visible(double at, double now, bool dismissed, double min_seconds) {
    // An infinite stamp would give an infinite age, and with `dismissed` false the test below
    // would show a result that never happened.
    if (std::isinf(at)) {
        return false;
    }
    // For a stamp of 10 and a minimum of 2, a dismissed result still shows at 12.0, since the
    // comparison is strict, and is hidden at 12.1. An undismissed one shows at both times.
    return !(now - at > min_seconds && dismissed);
}

bool save_status_visible(double saved_at, double now, bool dismissed) {
    return result_status_visible(saved_at, now, dismissed, kStatusMinSeconds);
}

SaveResult main_panel_save_result(const App& app) {
    const SaveOptions& o = app.save_options;
    // The flag changes when a capture is started, not when it ends, so until the new result is
    // stamped this returns the previous multi-spectra one.
    if (app.last_save_multi) {
        return {o.multi_saved_at, o.multi_failed};
    }
    return {o.single_saved_at, o.single_failed};
}

}  // namespace tarmel
