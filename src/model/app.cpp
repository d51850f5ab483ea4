/*
 * Turns pages and capture modes into their texts and builds the program's initial state. The text
 * functions return from each case of their switch, so only a value outside the enumerators reaches
 * the fatal call after it. Creation takes over the services and fills in the members that need
 * computed starting values.
 */
#include "model/app.h"

#include <fmt/format.h>

#include <utility>

#include "platform/fatal.h"

namespace tarmel {

std::string_view tab_text(Tab tab) {
    switch (tab) {
        case Tab::First:
            return "📌 Main Panel";
        case Tab::Second:
            return "🕑 Band Monitoring";
        case Tab::Third:
            return "🗁 Load Data";
        case Tab::Fourth:
            return "❔ About";
    }
    fatal("Unexpected index");
}

std::string_view tab_debug_name(Tab tab) {
    switch (tab) {
        case Tab::First:
            return "First";
        case Tab::Second:
            return "Second";
        case Tab::Third:
            return "Third";
        case Tab::Fourth:
            return "Fourth";
    }
    fatal("Unexpected index");
}

std::string_view capture_mode_text(CaptureMode mode) {
    switch (mode) {
        case CaptureMode::Burst:
            return "Burst";
        case CaptureMode::Periodic:
            return "Periodic";
        case CaptureMode::Trigger:
            return "External Trigger";
    }
    fatal("Unexpected index");
}

// Only the periodic mode uses the interval. These names are separate from the selector's: the
// trigger mode is "Triggered" here but "External Trigger" there.
std::string capture_mode_file_text(CaptureMode mode, double interval_s) {
    switch (mode) {
        case CaptureMode::Burst:
            return "Burst";
        case CaptureMode::Periodic:
            return fmt::format("Periodic ({} s)", interval_s);
        case CaptureMode::Trigger:
            return "Triggered";
    }
    fatal("Unexpected index");
}

App App::create(Services services) {
    if (!services.clock) {
        fatal("App needs a clock");
    }
    // Read before the services are moved into the app, which may leave the parameter's clock
    // empty. Band monitoring and the multi-capture timer share this one instant.
    const platform::Instant now = services.clock->monotonic_now();
    App app;
    app.services = std::move(services);
    // Built in the order the rest of start-up expects; the scalar defaults are the members'.
    app.traces = empty_trace_store();
    app.y_modes = default_y_modes();
    app.x_axes = build_x_axes(Spectrum(kPixelCount, 0.0), true);
    app.band_monitoring = new_band_monitoring(now);
    app.multi_last = now;
    app.save_options = default_save_options(app.services.documents_dir);
    app.imported = new_imported_data();
    return app;
}

}  // namespace tarmel
