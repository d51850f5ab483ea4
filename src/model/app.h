#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/band_monitoring.h"
#include "model/config.h"
#include "model/imported_data.h"
#include "model/range.h"
#include "model/save_options.h"
#include "model/services.h"
#include "model/spectrum.h"
#include "model/traces.h"
#include "model/updates.h"
#include "model/x_axes.h"
#include "model/y_modes.h"
#include "platform/clock.h"
#include "rask/blocking.h"

namespace tarmel {

// The page shown.
enum class Tab : std::uint8_t { First = 0, Second = 1, Third = 2, Fourth = 3 };

// The page's text in the top bar.
std::string_view tab_text(Tab tab);
// The variant name; the side panels' ids are formed from it ("First_left_panel").
std::string_view tab_debug_name(Tab tab);

// The multi-spectra capture mode.
enum class CaptureMode : std::uint8_t { Burst = 0, Periodic = 1, Trigger = 2 };

// How the capture-mode selector shows a mode.
std::string_view capture_mode_text(CaptureMode mode);
// How data files name a mode; the periodic one carries its interval ("Periodic (1 s)").
std::string capture_mode_file_text(CaptureMode mode, double interval_s);

// The whole state of the running program, built once before the first frame.
struct App {
    // Fails hard on a missing clock: nothing of the program can run without one.
    static App create(Services services);
    // The program's start: `create`, then one attempt to connect and identify the instrument,
    // the configuration file and the weekly update check (which may fetch the release list and
    // block until it has its answer).
    static App start(Services services);

    Services services;

    BandMonitoring band_monitoring;
    TraceStore traces;
    YModes y_modes;
    XAxes x_axes;
    std::vector<std::uint16_t> multi_raw;
    std::string freeze_warning_text;
    platform::Instant multi_last;
    RangeInclusive<std::uint64_t> multi_count_range{1, 200000};
    std::uint64_t multi_count = 10;
    std::uint64_t multi_done = 0;
    double multi_interval_s = 1.0;
    double trigger_timeout_s = 10.0;
    bool freeze_warning_pending = false;
    bool multi_save_request = false;
    bool multi_append_request = false;
    bool multi_finish_request = false;
    bool last_save_multi = false;
    CaptureMode capture_mode = CaptureMode::Burst;
    SaveOptions save_options;
    ImportedData imported;
    double exposure_ms = 10.0;
    double gain = 1.0;
    double device_gain = 1.0;
    RangeInclusive<double> exposure_range_ms{0.012, 2000.0};
    RangeInclusive<double> gain_range{1.0, 5.0};
    float repaint_rate_hz = 20.0f;
    std::uint32_t averages = 1;
    std::uint32_t bg_ref_averages = 10;
    std::int32_t offset_mv = 0;
    std::int32_t device_offset_mv = 0;
    RangeInclusive<std::uint32_t> averages_range{1, 100};
    RangeInclusive<std::uint32_t> bg_ref_averages_range{1, 1000};
    RangeInclusive<std::int32_t> offset_range_mv{-300, 300};
    std::optional<Spectrum> latest_spectrum;
    std::optional<Spectrum> background;
    std::optional<Spectrum> reference;
    bool band_final_row_pending = false;
    bool loaddata_show_live = true;
    bool show_background = true;
    bool show_reference = true;
    bool subtract_background = false;
    bool side_panel_shown = true;
    bool sensor_class_100 = true;
    // The open instrument; absent while none is connected.
    std::optional<rask::Spectrometer> rask;
    std::string device_id;
    // Ports whose instrument was refused; not opened again until they have left the port list.
    std::vector<std::string> refused_ports;
    // The last connection or measurement error written to the log: a repeating error is written
    // once. Forgotten when a connection succeeds.
    std::string last_device_error;
    std::optional<UpdateData> available_update;
    std::optional<Config> config;
    std::int32_t update_status = static_cast<std::int32_t>(UpdateCheckStatus::ConfigError);
    bool continuous = false;
    bool single_request = false;
    bool multi_running = false;
    bool background_pending = false;
    bool reference_pending = false;
    bool dark_mode = true;
    // Starts true whether or not a device was found; the first frame corrects it.
    bool connected = true;
    bool has_calibration = false;
    bool show_connection_warning = true;
    bool waiting_for_device = false;
    bool exit_dialog_open = false;
    bool save_single_request = false;
    bool save_multi_request = false;
    bool band_start_stop_request = false;
    bool band_pause_request = false;
    bool fullscreen = false;
    bool shutdown_requested = false;
    bool main_shows_logo = true;
    bool band_shows_logo = true;
    bool loaddata_shows_logo = true;
    bool text_input_focused = false;
    bool absence_logged = false;
    // A measurement failed and is being retaken on a fresh connection; failing again gives up.
    bool measurement_retry_pending = false;
    // A measurement of a run that nobody watches (Band Monitoring, a periodic capture) failed: the
    // run takes no data until the instrument measures again, and meanwhile the instrument is
    // tried again at a calm pace instead of in every frame.
    bool run_waits_for_device = false;
    // The earliest instant of the next connection attempt, set while a run waits for its
    // instrument.
    platform::Instant next_device_attempt;
    // Spectra taken from the instrument so far. Band Monitoring compares it with the count of its
    // last sample, so a row always comes from a spectrum measured since then.
    std::uint64_t spectra_measured = 0;
    bool update_window_closed = false;
    bool updates_ignored_at_start = false;
    Tab tab = Tab::First;

  private:
    App() = default;
};

}  // namespace tarmel
