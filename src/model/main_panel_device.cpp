#include "model/main_panel_device.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "model/app.h"
#include "model/spectrum.h"
#include "model/x_axes.h"
#include "platform/log.h"
#include "platform/text.h"
#include "rask/calibration.h"
#include "rask/discovery.h"
#include "rask/measurements.h"
#include "rask/parameters.h"

namespace tarmel {

namespace {

constexpr const char* kTarget = "Tarmel";
constexpr std::chrono::seconds kPauseAfterReset{1};

template <class T>
std::unexpected<rask::Error> forward(rask::Result<T>& r) {
    return std::unexpected(std::move(r.error()));
}

double duration_ms(const rask::Duration& d) {
    return (static_cast<double>(d.secs()) + static_cast<double>(d.subsec_nanos()) / 1e9) * 1000.0;
}

// A NaN setting (it can only come from outside) takes the lower bound, like any value below it.
double clamp_to(double v, const RangeInclusive<double>& r) {
    if (std::isnan(v) || v < r.start) {
        return r.start;
    }
    return std::min(v, r.end);
}

template <class T>
T clamp_to(T v, const RangeInclusive<T>& r) {
    return std::clamp(v, r.start, std::max(r.start, r.end));
}

// First and last μm value; an axis without values spans nothing (NaN) instead of stopping the
// program. Such device axes differ from any instrument and are rebuilt; such imported axes make
// both coverage comparisons false, like a NaN end read from a file.
std::pair<double, double> span_or_nan(const XAxes& axes) {
    if (axes[XAxisUnit::Micrometre].values.empty()) {
        return {std::nan(""), std::nan("")};
    }
    return wavelength_span(axes);
}

// The App's port list without the ports whose instrument was refused. A refused port that has
// left the list is forgotten, so its instrument is tried again once it is plugged back in.
class UnrefusedPorts final : public rask::PortLister {
  public:
    UnrefusedPorts(rask::PortLister& all, std::vector<std::string>& refused)
        : all_(all), refused_(refused) {}

    std::expected<std::vector<rask::PortInfo>, std::string> available_ports() override {
        auto ports = all_.available_ports();
        if (!ports) {
            return ports;
        }
        auto listed = [&](const std::string& name) {
            return std::any_of(ports->begin(), ports->end(),
                               [&](const rask::PortInfo& p) { return p.port_name == name; });
        };
        std::erase_if(refused_, [&](const std::string& name) { return !listed(name); });
        std::erase_if(*ports, [&](const rask::PortInfo& p) {
            return std::find(refused_.begin(), refused_.end(), p.port_name) != refused_.end();
        });
        return ports;
    }

  private:
    rask::PortLister& all_;
    std::vector<std::string>& refused_;
};

// Opens the instrument and checks, from the parameters just read, that its frames can be taken.
// One that cannot is refused: its port closes and is remembered, and `refused` is set, so that
// neither a reset nor another opening follows.
rask::Result<rask::Spectrometer> open_usable(App& app, rask::PortLister& ports, bool& refused) {
    auto dev = rask::open(ports, std::nullopt, std::nullopt, false);
    if (!dev) {
        return dev;
    }
    auto pixels = dev->p().pixel().get_cached();
    if (!pixels) {
        return forward(pixels);
    }
    if (auto usable = rask::check_pixel_count(*pixels); !usable) {
        refused = true;
        app.refused_ports.push_back(dev->port_name());
        return std::unexpected(usable.error().context(
            fmt::format("Refused the device on {} until it is unplugged", dev->port_name())));
    }
    return dev;
}

// Imported data files may span a different range than the instrument; the Load Data plot's axes
// are widened so that both fit.
void fit_axes(App& app, const std::vector<double>& wavelengths, bool class_100) {
    const double first = wavelengths.front();
    const double last = wavelengths.back();
    const auto [a, b] = span_or_nan(app.x_axes);
    const bool all_zero = a == 0.0 && b == 0.0;
    // A NaN end never equals anything, so such axes are rebuilt on every connection.
    if (a == first && b == last && !all_zero) {
        return;
    }
    app.x_axes = build_x_axes(Spectrum(wavelengths.begin(), wavelengths.end()), class_100);
    const auto [c, d] = wavelength_span(app.x_axes);
    const auto [e, f] = span_or_nan(app.imported.x_axes);
    if (e > c || d > f) {
        const XAxisUnit unit = app.imported.plot_x_axes.unit;
        app.imported.plot_x_axes =
            build_x_axes(evenly_spaced(std::fmin(c, e), std::fmax(d, f), kPixelCount), class_100);
        app.imported.plot_x_axes.unit = unit;
    }
}

}  // namespace

void clamp_device_settings(App& app) {
    app.exposure_ms = clamp_to(app.exposure_ms, app.exposure_range_ms);
    app.averages = clamp_to(app.averages, app.averages_range);
    app.bg_ref_averages = clamp_to(app.bg_ref_averages, app.bg_ref_averages_range);
}

rask::Result<rask::Spectrometer> connect_device(App& app) {
    if (!app.services.port_lister) {
        return std::unexpected(
            rask::Error("No port lister to search for the device", rask::ErrorKind::NotFound));
    }
    platform::Clock& clock = *app.services.clock;
    UnrefusedPorts ports(*app.services.port_lister, app.refused_ports);
    bool refused = false;
    {
        auto first = open_usable(app, ports, refused);
        if (!first) {
            return forward(first);
        }
        // The reset is not acknowledged; a failure to send it is harmless, the port is
        // re-opened and prepared afresh below.
        (void)first->command_no_ack("RST", "");
    }
    const platform::Instant reset_at = clock.monotonic_now();
    clock.sleep_for(kPauseAfterReset);
    // Resetting again would only restart a slow reboot, so the reopening is retried instead.
    auto opened = open_usable(app, ports, refused);
    while (!opened && !refused &&
           clock.monotonic_now() + kReopenPause <= reset_at + kResetAllowance) {
        clock.sleep_for(kReopenPause);
        opened = open_usable(app, ports, refused);
    }
    if (!opened) {
        if (refused) {
            return forward(opened);
        }
        return rask::fail(fmt::format("The device did not come back within {} s of its reset: {}",
                                      kResetAllowance.count(), opened.error().message()));
    }
    rask::Spectrometer dev = std::move(*opened);

    if (auto range = rask::exposure_range(dev)) {
        app.exposure_range_ms.start = duration_ms(range->first);
    }
    auto sens = dev.p().sens().get_cached();
    if (!sens) {
        return forward(sens);
    }
    const bool class_100 = *sens == 100;
    const bool class_changed = app.sensor_class_100 != class_100;
    app.sensor_class_100 = class_100;
    if (!class_100 && app.capture_mode == CaptureMode::Burst) {
        app.capture_mode = CaptureMode::Periodic;
    }

    rask::Duration tint = rask::Duration::from_millis(10);
    if (!class_changed) {
        auto wanted = rask::Duration::try_from_secs_f64(
            clamp_to(app.exposure_ms, app.exposure_range_ms) / 1000.0);
        if (!wanted) {
            return forward(wanted);
        }
        tint = *wanted;
    }
    if (auto r = dev.p().tint().set(tint); !r) {
        return forward(r);
    }
    if (auto r = dev.p().func().set(2); !r) {
        return forward(r);
    }
    if (auto r = dev.p().ovsamp().set(1); !r) {
        return forward(r);
    }
    if (auto r = dev.p().aver().set(1); !r) {
        return forward(r);
    }
    if (auto r = dev.p().trig().set(0); !r) {
        return forward(r);
    }
    if (auto r = dev.p().direct().set(1); !r) {
        return forward(r);
    }
    auto offs = dev.p().offs().get_cached();
    if (!offs) {
        return forward(offs);
    }
    app.offset_mv = *offs;
    app.device_offset_mv = *offs;
    auto gain = dev.p().gain().get_cached();
    if (!gain) {
        return forward(gain);
    }
    app.gain = *gain;
    app.device_gain = *gain;

    // At least one wavelength: the pixel count was checked when the instrument was opened.
    auto wavelengths = rask::wavelengths(dev);
    if (!wavelengths) {
        return forward(wavelengths);
    }
    fit_axes(app, *wavelengths, class_100);
    set_wavelength_limits(app.band_monitoring, wavelengths->front(), wavelengths->back(),
                          class_100);
    return dev;
}

bool connect_and_identify(App& app) {
    bool port_found = true;
    if (auto dev = connect_device(app)) {
        app.rask = std::move(*dev);
        app.last_device_error.clear();
    } else {
        app.rask.reset();
        port_found = dev.error().kind() != rask::ErrorKind::NotFound;
        log_device_error(app, "Could not connect to the device", dev.error());
    }
    std::optional<std::pair<std::string, bool>> identity;
    if (app.rask) {
        identity = identify_device(*app.rask);
    }
    if (identity) {
        app.device_id = std::move(identity->first);
        app.has_calibration = identity->second;
    } else {
        app.device_id.clear();
        app.has_calibration = false;
    }
    return port_found;
}

std::string device_error_text(std::string_view what, const rask::Error& error) {
    std::string text = fmt::format("{}: {}", what, error.message());
    for (const std::string& inner : error.context_lines()) {
        text += ": " + inner;
    }
    // The library's texts can hold what came from outside (a port's name, a system message).
    return escaped_text(text);
}

void log_device_error(App& app, std::string_view what, const rask::Error& error) {
    if (error.kind() == rask::ErrorKind::NotFound) {
        app.last_device_error.clear();
        return;
    }
    if (app.run_waits_for_device) {
        return;
    }
    std::string record = device_error_text(what, error);
    if (record == app.last_device_error) {
        return;
    }
    TLOG_WARN(kTarget, "{}", record);
    app.last_device_error = std::move(record);
}

std::optional<std::pair<std::string, bool>> identify_device(rask::Spectrometer& rask) {
    if (auto name = rask.p().id_device().get_cached()) {
        TLOG_TRACE(kTarget,
                   "Successfully unwrapped Result 'rask.p().id_device().get_cached()' value: {}",
                   escaped_text(*name));
    } else {
        TLOG_TRACE(kTarget,
                   "Failed to unwrap Result 'rask.p().id_device().get_cached()' - error: {}",
                   escaped_text(name.error().message()));
    }
    bool calibrated = false;
    if (auto fit0 = rask.p().fit0().get_cached(); fit0 && *fit0 != 100.0) {
        if (auto fit1 = rask.p().fit1().get_cached()) {
            calibrated = *fit1 != 0.5;
        }
    }
    auto name = rask.p().id_device().get_cached();
    if (!name) {
        return std::nullopt;
    }
    return std::pair{*name, calibrated};
}

rask::Result<void> sync_device_settings(App& app) {
    if (!app.rask) {
        return {};
    }
    clamp_device_settings(app);
    rask::Spectrometer& dev = *app.rask;

    auto tint = dev.p().tint().get_cached();
    if (!tint) {
        return forward(tint);
    }
    if (app.exposure_ms != duration_ms(*tint)) {
        auto wanted = rask::Duration::try_from_secs_f64(app.exposure_ms / 1000.0);
        if (!wanted) {
            return forward(wanted);
        }
        if (auto r = dev.p().tint().set(*wanted); !r) {
            return r;
        }
    }

    const std::uint32_t averages =
        app.background_pending || app.reference_pending ? app.bg_ref_averages : app.averages;
    auto aver = dev.p().aver().get_cached();
    if (!aver) {
        return forward(aver);
    }
    if (*aver != averages) {
        if (auto r = dev.p().aver().set(averages); !r) {
            return r;
        }
    }

    auto gain = dev.p().gain().get_cached();
    if (!gain) {
        return forward(gain);
    }
    if (*gain != app.gain) {
        if (auto r = dev.p().gain().set(app.gain); !r) {
            return r;
        }
    }

    auto offs = dev.p().offs().get_cached();
    if (!offs) {
        return forward(offs);
    }
    if (*offs != app.offset_mv) {
        if (auto r = dev.p().offs().set(app.offset_mv); !r) {
            return r;
        }
    }
    return {};
}

rask::Result<void> measure_spectrum(App& app) {
    if (auto r = sync_device_settings(app); !r) {
        return r;
    }
    if (!app.rask) {
        return {};
    }
    auto samples = rask::meas_dark(*app.rask);
    if (!samples) {
        return forward(samples);
    }
    app.latest_spectrum = counts_to_f64(*samples);
    ++app.spectra_measured;
    return {};
}

void store_reference(App& app) {
    if (app.latest_spectrum) {
        app.reference = app.latest_spectrum;
    }
}

std::string duration_debug_text(const rask::Duration& d) {
    // Trailing zeros of the fraction are dropped, so 12.400ms reads "12.4ms".
    auto with_fraction = [](std::uint64_t whole, std::uint64_t frac, int digits,
                            std::string_view unit) {
        std::string text = fmt::format("{}", whole);
        if (frac != 0) {
            std::string f = fmt::format("{:0{}}", frac, digits);
            while (!f.empty() && f.back() == '0') {
                f.pop_back();
            }
            text += "." + f;
        }
        return text + std::string(unit);
    };
    const std::uint32_t ns = d.subsec_nanos();
    if (d.secs() > 0) {
        return with_fraction(d.secs(), ns, 9, "s");
    }
    if (ns >= 1'000'000) {
        return with_fraction(ns / 1'000'000, ns % 1'000'000, 6, "ms");
    }
    if (ns >= 1'000) {
        return with_fraction(ns / 1'000, ns % 1'000, 3, "µs");
    }
    return fmt::format("{}ns", ns);
}

}  // namespace tarmel
