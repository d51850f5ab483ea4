// A real window showing the page frame, the Main Panel controls, the axis controls, the main plot
// and the central panels over made-up spectra, for looking at them under Xvfb
// (tests/views/preview/screenshot.sh). Test tooling: no instrument, no frame update.
//
//   tarmel_views_preview [--light] [--tab 0-3] [--no-device] [--uncalibrated] [--logo]
//                        [--waiting] [--band-running] [--frames N]

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "model/app.h"
#include "platform/clock.h"
#include "temp_folder.h"
#include "ui/fonts.h"
#include "ui/theme.h"
#include "ui/widgets.h"
#include "ui/window_host.h"
#include "views/app_update.h"

namespace {

// Builds the whole state up front in dependency order: the traces are computed from the reference
// curve, so the reference has to be filled before the trace loop runs.
tarmel::App preview_app() {
    tarmel::Services services;
    services.clock = std::make_shared<tarmel::platform::SystemClock>();
    services.app_data_dir = tarmel::testing::process_temp_folder().path();
    services.documents_dir = tarmel::testing::process_temp_folder().path();
    tarmel::App app = tarmel::App::create(std::move(services));
    app.connected = true;
    app.has_calibration = true;
    app.show_connection_warning = false;
    app.device_id = "PREVIEW-01";
    app.main_shows_logo = false;
    tarmel::Spectrum w(tarmel::kPixelCount);
    for (std::size_t i = 0; i < w.size(); ++i) {
        // Dividing by kPixelCount - 1 makes the ramp end exactly on its upper value: 2.0 at the
        // first pixel, 5.2 at the last.
        w[i] = 2.0 + 3.2 * static_cast<double>(i) / (tarmel::kPixelCount - 1);
    }
    app.x_axes = tarmel::build_x_axes(w, true);
    app.background = tarmel::Spectrum(tarmel::kPixelCount, 2500.0);
    app.reference = tarmel::Spectrum(tarmel::kPixelCount);
    for (std::size_t i = 0; i < tarmel::kPixelCount; ++i) {
        // The bell curve peaks mid-sensor at 2500 + 48000 = 50500 and falls to about 5500 at the
        // edges, so it stays above the flat 2500 background everywhere.
        const double x = static_cast<double>(i) / tarmel::kPixelCount;
        (*app.reference)[i] = 2500.0 + 48000.0 * std::exp(-std::pow((x - 0.5) / 0.3, 2));
    }
    for (std::uint8_t t = 0; t < tarmel::kTraceCount; ++t) {
        tarmel::Spectrum s(tarmel::kPixelCount);
        for (std::size_t i = 0; i < s.size(); ++i) {
            // Each trace gets its own dip so the curves can be told apart: trace 0 dips by 15% at
            // pixel 900, trace 1 by 30% at pixel 1020. The index is cast to double before the
            // subtraction because an unsigned one would wrap below pixel 900.
            const double dip =
                1.0 -
                0.15 * (t + 1) *
                    std::exp(-std::pow((static_cast<double>(i) - 900.0 - 120.0 * t) / 40.0, 2));
            // Scales only the part above the background, then adds the background back. Trace 0
            // therefore has a transmission of 0.95 away from its dip and 0.85 * 0.95 = 0.8075 at
            // the bottom of it.
            s[i] = 2500.0 + ((*app.reference)[i] - 2500.0) * dip * (0.95 - 0.05 * t);
        }
        // store_spectrum is given no trace number, so the target has to be made current before
        // each call.
        app.traces.current = t;
        tarmel::store_spectrum(app.traces, s);
    }
    app.traces.current = 0;
    return app;
}

}  // namespace

int main(int argc, char** argv) {
    tarmel::App app = preview_app();
    long frames = -1;
    bool light = false;
    // Unknown arguments are ignored, and so is an option that needs a value but comes last.
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--light") == 0) {
            light = true;
        } else if (std::strcmp(a, "--tab") == 0 && i + 1 < argc) {
            // The clamp keeps the cast within the four tabs: 7 becomes 3, and text that is not a
            // number becomes 0.
            app.tab = static_cast<tarmel::Tab>(std::clamp(std::atoi(argv[++i]), 0, 3));
        } else if (std::strcmp(a, "--no-device") == 0) {
            app.connected = false;
        } else if (std::strcmp(a, "--uncalibrated") == 0) {
            app.has_calibration = false;
        } else if (std::strcmp(a, "--logo") == 0) {
            app.main_shows_logo = true;
        } else if (std::strcmp(a, "--waiting") == 0) {
            app.waiting_for_device = true;
        } else if (std::strcmp(a, "--band-running") == 0) {
            app.band_monitoring.running = true;
        } else if (std::strcmp(a, "--frames") == 0 && i + 1 < argc) {
            frames = std::strtol(argv[++i], nullptr, 10);
        }
    }
    auto host = tarmel::ui::WindowHost::open({.title = "Tarmel views preview"});
    if (!host) {
        std::fprintf(stderr, "preview: %s\n", host.error().c_str());
        return 1;
    }
    // GetIO needs a live ImGui context, so the fonts are built only after the window has opened.
    if (auto fonts = tarmel::ui::build_fonts(*ImGui::GetIO().Fonts); !fonts) {
        std::fprintf(stderr, "preview: %s\n", fonts.error().c_str());
        return 1;
    }
    tarmel::ui::set_theme(tarmel::ui::Theme::Dark);
    if (light) {
        tarmel::ui::set_theme(tarmel::ui::Theme::Light);
        // The app keeps its own dark flag, which has to agree with the theme just set.
        app.dark_mode = false;
    }

    const tarmel::Pages pages = tarmel::standard_pages();
    (*host)->run([&](const tarmel::ui::HostFrame& frame) {
        tarmel::draw_pages(app, pages);
        // Asks for a repaint every 50 ms even without input. The frame number is compared after
        // adding one, so with numbering from zero --frames 3 closes on frame 2; the default of -1
        // keeps the window open.
        return tarmel::ui::HostReply{.repaint_after = std::chrono::milliseconds(50),
                                     .close = static_cast<long>(frame.number) + 1 == frames};
    });
    return 0;
}
