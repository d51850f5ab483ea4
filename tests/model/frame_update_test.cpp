#include "model/frame_update.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <span>
#include <string>
#include <vector>

#include "../views/plain_file.h"
#include "captured_log.h"
#include "device_fixture.h"
#include "model/app.h"
#include "model/band_monitoring.h"
#include "model/main_panel_device.h"
#include "model/main_panel_saving.h"
#include "model/traces.h"
#include "platform/fatal.h"
#include "platform/log.h"
#include "rask/serial.h"
#include "temp_folder.h"

namespace tarmel {
namespace {

using namespace std::chrono_literals;
using spdlog::level::debug;
using spdlog::level::err;
using spdlog::level::info;
using spdlog::level::warn;
using testing::CapturedLog;
using testing::expected_spectrum;
using testing::MeasurementSim;
using testing::MeasuringInstrument;
using testing::TestServices;

// Counts how often each window was drawn.
struct DrawCounts {
    int exit = 0, warning = 0, update = 0, freeze = 0;
    std::function<void(App&)> on_freeze;

    FrameDialogs dialogs() {
        return {[this](App&) { ++exit; }, [this](App&) { ++warning; }, [this](App&) { ++update; },
                [this](App& a) {
                    ++freeze;
                    if (on_freeze) {
                        on_freeze(a);
                    }
                }};
    }
};

std::size_t count_lines(const MeasuringInstrument& inst, const std::string& line) {
    const auto lines = inst.sim.transcript();
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

class FrameWithoutDevice : public ::testing::Test {
  protected:
    FrameEffects frame(FrameInput input = {}) {
        return frame_update_model(app, input, draws.dialogs());
    }
    TestServices ts;
    App app = ts.app();
    DrawCounts draws;
    CapturedLog log;
};

TEST_F(FrameWithoutDevice, AbsenceIsLoggedOnceAndTheWarningOrWaitingShown) {
    EXPECT_TRUE(app.connected);
    EXPECT_TRUE(app.show_connection_warning);
    app.band_monitoring.running = true;

    auto fx = frame();
    EXPECT_FALSE(app.connected);
    EXPECT_EQ(fx.pointer, PointerShape::Progress);
    EXPECT_EQ(draws.warning, 1);
    EXPECT_FALSE(app.waiting_for_device);
    EXPECT_TRUE(app.band_monitoring.paused);
    frame();
    EXPECT_EQ(draws.warning, 2);
    EXPECT_EQ(log.count(warn, "Tarmel", "No device connected."), 1u);

    // The exit confirmation hides the warning; "Okay" leaves only the waiting notice.
    app.exit_dialog_open = true;
    frame();
    EXPECT_EQ(draws.warning, 2);
    EXPECT_TRUE(app.waiting_for_device);
    app.exit_dialog_open = false;
    app.show_connection_warning = false;
    frame();
    EXPECT_EQ(draws.warning, 2);
    EXPECT_TRUE(app.waiting_for_device);

    // A new absence of a named device names it.
    app.absence_logged = false;
    app.device_id = "VESK-7";
    frame();
    EXPECT_EQ(log.count(warn, "Tarmel", "Connection lost with the device: VESK-7."), 1u);
    // The failed attempt forgets the name.
    EXPECT_TRUE(app.device_id.empty());
}

TEST_F(FrameWithoutDevice, CloseShutdownFullScreenAndRepaint) {
    FrameInput close;
    close.close_requested = true;
    auto fx = frame(close);
    EXPECT_TRUE(fx.cancel_close);
    EXPECT_TRUE(app.exit_dialog_open);
    EXPECT_EQ(fx.title_buttons, (TitleButtons{false, true, false}));
    EXPECT_EQ(draws.exit, 1);
    EXPECT_FALSE(fx.close_window);

    // A second close request while the confirmation is open is let through.
    fx = frame(close);
    EXPECT_FALSE(fx.cancel_close);
    EXPECT_EQ(draws.exit, 2);

    app.exit_dialog_open = false;
    fx = frame();
    EXPECT_EQ(fx.title_buttons, TitleButtons{});
    EXPECT_EQ(draws.exit, 2);
    EXPECT_EQ(fx.repaint_after, 50ms);

    // "Close Program" in the confirmation closes the window in the same frame.
    app.exit_dialog_open = true;
    draws = {};
    FrameDialogs dialogs = draws.dialogs();
    dialogs.exit_confirmation = [](App& a) {
        a.exit_dialog_open = false;
        a.shutdown_requested = true;
    };
    fx = frame_update_model(app, {}, dialogs);
    EXPECT_TRUE(fx.close_window);
    EXPECT_EQ(log.count(debug, "Tarmel", "Shutting down.."), 1u);

    FrameInput ctrl_f;
    ctrl_f.keys.press(Key::F).ctrl = true;
    EXPECT_TRUE(frame(ctrl_f).fullscreen);
    EXPECT_TRUE(frame().fullscreen);
}

TEST_F(FrameWithoutDevice, PerFrameRequestsLiveForOneFrame) {
    app.save_single_request = app.save_multi_request = true;
    app.band_start_stop_request = app.band_pause_request = app.waiting_for_device = true;
    app.show_connection_warning = true;
    frame();
    EXPECT_FALSE(app.save_single_request);
    EXPECT_FALSE(app.save_multi_request);
    EXPECT_FALSE(app.band_start_stop_request);
    EXPECT_FALSE(app.band_pause_request);
    EXPECT_FALSE(app.waiting_for_device);

    FrameInput ctrl_s;
    ctrl_s.keys.press(Key::S).ctrl = true;
    frame(ctrl_s);
    EXPECT_TRUE(app.save_single_request);
}

TEST_F(FrameWithoutDevice, UpdateNoticeOnlyForAFetchedListWithAnUpdate) {
    struct Case {
        bool closed;
        bool update;
        UpdateCheckStatus status;
        int drawn;
    };
    const Case cases[] = {{false, true, UpdateCheckStatus::Checked, 1},
                          {true, true, UpdateCheckStatus::Checked, 0},
                          {false, false, UpdateCheckStatus::Checked, 0},
                          {false, true, UpdateCheckStatus::NotDue, 0}};
    for (const auto& c : cases) {
        draws = {};
        app.update_window_closed = c.closed;
        app.available_update = c.update ? std::optional<UpdateData>(UpdateData{}) : std::nullopt;
        app.update_status = static_cast<std::int32_t>(c.status);
        frame();
        EXPECT_EQ(draws.update, c.drawn);
    }
    // Without a device the freeze warning is hidden, not dropped.
    app.freeze_warning_pending = true;
    frame();
    EXPECT_EQ(draws.freeze, 0);
    EXPECT_TRUE(app.freeze_warning_pending);
}

TEST_F(FrameWithoutDevice, SingleAndLiveWorkOnTheLastSpectrum) {
    app.latest_spectrum = Spectrum{1.0, 2.0};
    app.traces.current = 1;
    app.single_request = true;
    app.background_pending = true;
    frame();
    EXPECT_FALSE(app.main_shows_logo);
    EXPECT_FALSE(app.single_request);
    EXPECT_EQ(app.traces.traces[1].data, app.latest_spectrum);
    EXPECT_TRUE(app.traces.traces[1].visible);
    EXPECT_EQ(app.background, app.latest_spectrum);
    EXPECT_FALSE(app.background_pending);

    app.continuous = true;
    app.reference_pending = true;
    frame();
    EXPECT_EQ(app.reference, app.latest_spectrum);
    EXPECT_FALSE(app.reference_pending);

    // Nothing measured yet: the Background stays as it was and the trace gets nothing.
    app.latest_spectrum.reset();
    app.background_pending = true;
    frame();
    EXPECT_EQ(app.background, (Spectrum{1.0, 2.0}));
    EXPECT_FALSE(app.traces.traces[1].data.has_value());

    // A capture waiting for its device holds back live and single requests too.
    app.continuous = false;
    app.single_request = true;
    app.multi_running = true;
    frame();
    EXPECT_TRUE(app.single_request);
    EXPECT_TRUE(app.multi_running);
}

// Why no instrument connects is in the log: each failure once, while it repeats; the plain
// absence of any instrument port only as the one absence record.
TEST_F(FrameWithoutDevice, ConnectionErrorsAreLoggedOnceWhileTheyRepeat) {
    struct Step {
        const char* what;
        std::function<void(rask::FixedPortLister&)> ports;
        std::vector<std::string> new_records;  // warn records of target Tarmel
    };
    const std::string kListing = "Could not connect to the device: No `available_ports()`: ";
    const std::string kAbsentPort = "/dev/tarmel-absent-port";
    const Step steps[] = {
        {"the list cannot be read",
         [](auto& p) { p.fail_with("Permission denied"); },
         {"No device connected.", kListing + "Permission denied"}},
        {"... again", [](auto&) {}, {}},
        {"... for another reason",
         [](auto& p) { p.fail_with("Input/output error"); },
         {kListing + "Input/output error"}},
        {"... again", [](auto&) {}, {}},
        {"nothing plugged in",
         [](auto& p) {
             p.clear_failure();
             p.set_ports({});
         },
         {}},
        {"the earlier failure after the absence",
         [](auto& p) { p.fail_with("Input/output error"); },
         {kListing + "Input/output error"}},
        {"a port that cannot be opened",
         [&](auto& p) {
             p.clear_failure();
             p.set_ports({rask::PortInfo::usb_port(kAbsentPort)});
         },
         {"Could not connect to the device: " + kAbsentPort + ": No such file or directory"}},
        {"... again", [](auto&) {}, {}},
        {"a port whose name holds a line break",
         [&](auto& p) {
             p.set_ports({rask::PortInfo::usb_port(kAbsentPort + "\n[2026-01-01] INFO forged")});
         },
         {"Could not connect to the device: " + kAbsentPort +
          "\\n[2026-01-01] INFO forged: No such file or directory"}},
    };
    for (const Step& step : steps) {
        log.clear();
        step.ports(*ts.ports);
        frame();
        EXPECT_EQ(log.messages(warn, "Tarmel"), step.new_records) << step.what;
        EXPECT_FALSE(app.rask.has_value());
    }
}

// The instrument's name is a reply from outside; the records that name it keep it on their line.
TEST(FrameDeviceName, ControlCharactersInTheNameAreEscapedInTheLog) {
    const std::string name = "SN-1\n[2026-01-01 00:00:00.000000 +00:00] WARN [Tarmel] forged\x1b";
    const std::string shown =
        "SN-1\\n[2026-01-01 00:00:00.000000 +00:00] WARN [Tarmel] forged\\u{1b}";
    MeasuringInstrument inst;
    inst.sim.set_param("PARA:DEVNUM", name);
    TestServices ts;
    App app = ts.app();
    DrawCounts draws;
    CapturedLog log;
    ts.show(&inst.sim);
    frame_update_model(app, {}, draws.dialogs());
    ASSERT_TRUE(app.rask.has_value());
    EXPECT_EQ(app.device_id, name);
    frame_update_model(app, {}, draws.dialogs());
    // The link is found gone (as a failed exchange finds it) while the name is still known.
    ts.show(nullptr);
    app.rask.reset();
    frame_update_model(app, {}, draws.dialogs());

    EXPECT_EQ(log.count(info, "Tarmel", "Successfully connected to the device: " + shown + "."),
              1u);
    EXPECT_EQ(log.count(warn, "Tarmel", "Connection lost with the device: " + shown + "."), 1u);
    EXPECT_TRUE(log.contains(
        spdlog::level::trace, "Tarmel",
        "Successfully unwrapped Result 'rask.p().id_device().get_cached()' value: " + shown));
    for (const auto& r : log.records()) {
        EXPECT_EQ(r.message.find_first_of("\n\x1b"), std::string::npos) << r.message;
    }
}

// The port to the simulator, except that writing a command that starts with `failing` fails with
// `error`: how the instrument library reports a link that went wrong, in its own words.
class ForgedErrorPort final : public rask::SerialPort {
  public:
    ForgedErrorPort(std::unique_ptr<rask::SerialPort> inner, std::string failing, rask::Error error)
        : inner_(std::move(inner)), failing_(std::move(failing)), error_(std::move(error)) {}

    rask::Result<std::size_t> read(std::span<std::uint8_t> into) override {
        return inner_->read(into);
    }
    rask::Result<void> write_all(std::span<const std::uint8_t> bytes) override {
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (text.starts_with(failing_)) {
            return std::unexpected(error_);
        }
        return inner_->write_all(bytes);
    }
    rask::Result<void> flush() override { return inner_->flush(); }
    rask::Result<void> set_read_timeout(std::uint32_t millis) override {
        return inner_->set_read_timeout(millis);
    }
    std::uint32_t read_timeout() const override { return inner_->read_timeout(); }
    rask::Result<std::uint32_t> bytes_to_read() override { return inner_->bytes_to_read(); }
    rask::Result<void> purge_input() override { return inner_->purge_input(); }
    std::intptr_t raw_handle() const override { return inner_->raw_handle(); }

  private:
    std::unique_ptr<rask::SerialPort> inner_;
    std::string failing_;
    rask::Error error_;
};

// The instrument library's errors can carry text from outside (a port's name, a system message).
// Every record that carries one keeps it on its own line, escaped as the log escapes such text.
TEST(FrameDeviceErrors, OutsideTextInAnErrorStaysOnTheRecordsLine) {
    const rask::Error error =
        rask::Error(
            "Input/output error\r\n[2026-01-01 00:00:00.000000 +00:00] ERROR [Tarmel] "
            "forged\x1b[2K")
            .context("Lost the link\n[2026-01-01 00:00:00.000000 +00:00] WARN [Tarmel] forged");
    const std::string outer =
        "Lost the link\\n[2026-01-01 00:00:00.000000 +00:00] WARN [Tarmel] forged";
    const std::string whole = outer +
                              ": Input/output error\\r\\n[2026-01-01 00:00:00.000000 +00:00] "
                              "ERROR [Tarmel] forged\\u{1b}[2K";
    const testing::TempFolder folder("tarmel_forged_errors");
    struct Case {
        const char* what;
        const char* failing;  // the command whose writing fails
        std::function<void(App&, const std::function<void()>& frame)> act;
        spdlog::level::level_enum level;
        std::string record;
    };
    const Case cases[] = {
        {"a single measurement", "*meas:dark ",
         [](App& app, const auto& frame) {
             app.single_request = true;
             frame();
         },
         warn, "Measurement failed, retrying on a fresh connection: " + whole},
        {"live acquisition during Band Monitoring", "*meas:dark ",
         [&](App& app, const auto& frame) {
             app.save_options.folder = folder.path();
             start_band_monitoring(app, frame_clock_seconds(app));
             app.continuous = true;
             frame();
         },
         warn, "Measurement failed; the run waits until the device measures again: " + whole},
        {"a burst capture", "*meas:cont:dark ",
         [](App& app, const auto& frame) {
             app.capture_mode = CaptureMode::Burst;
             app.multi_count = 2;
             app.multi_running = true;
             frame();
         },
         err, "Error occurred while capturing multispectra in burst mode: " + outer},
        {"the device's name", "*PARA:DEVNUM?",
         [](App& app, const auto&) { identify_device(*app.rask); }, spdlog::level::trace,
         "Failed to unwrap Result 'rask.p().id_device().get_cached()' - error: " + outer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeasuringInstrument inst;
        TestServices ts;
        App app = ts.app();
        DrawCounts draws;
        CapturedLog log;
        const auto frame = [&] { frame_update_model(app, {}, draws.dialogs()); };
        ts.show(&inst.sim);
        frame();
        ASSERT_TRUE(app.rask.has_value());
        // The same instrument, now on a port that fails as the case says.
        app.rask.reset();
        auto port = rask::open_serial_port(inst.sim.port_path());
        ASSERT_TRUE(port.has_value()) << port.error();
        app.rask.emplace(std::make_unique<ForgedErrorPort>(std::move(*port), c.failing, error),
                         false, inst.sim.port_path());
        log.clear();

        c.act(app, frame);
        EXPECT_TRUE(log.contains(c.level, "Tarmel", c.record));
        for (const auto& r : log.records()) {
            EXPECT_EQ(r.message.find_first_of("\r\n\x1b"), std::string::npos) << r.message;
        }
    }
}

// An App whose first frame connected to the simulator.
class FrameWithDevice : public ::testing::Test {
  protected:
    void SetUp() override {
        ts.show(&inst.sim);
        frame();
        ASSERT_TRUE(app.rask.has_value());
        EXPECT_FALSE(app.connected);
        EXPECT_EQ(app.device_id, "SIMULATOR");
        EXPECT_TRUE(app.has_calibration);
        auto fx = frame();
        EXPECT_TRUE(app.connected);
        EXPECT_FALSE(app.show_connection_warning);
        EXPECT_EQ(fx.pointer, PointerShape::Default);
        inst.sim.clear_transcript();
    }
    FrameEffects frame(FrameInput input = {}) {
        return frame_update_model(app, input, draws.dialogs());
    }
    MeasuringInstrument inst;
    TestServices ts;
    App app = ts.app();
    DrawCounts draws;
    CapturedLog log;
};

TEST_F(FrameWithDevice, ReconnectsAfterAnUnplugAndLogsEachChangeOnce) {
    // The records go to a real log file here, which is read back as the program writes it.
    const testing::TempFolder dir("tarmel_frame_log");
    log::LogFilter levels;
    levels.default_level = spdlog::level::trace;
    auto file = log::start_file_logging(dir.path(), ts.clock->local_now(), levels);
    ASSERT_TRUE(file.has_value()) << file.error();

    app.continuous = true;
    frame();
    EXPECT_EQ(app.latest_spectrum, expected_spectrum(0));

    inst.sim.unplug();
    // An unplugged port leaves the system's list; keeping its freed terminal path listed would
    // send our connection attempts to whichever test's simulator gets that terminal next.
    ts.show(nullptr);
    draws = {};
    frame();
    EXPECT_FALSE(app.rask.has_value());
    EXPECT_TRUE(app.show_connection_warning);
    frame();
    EXPECT_EQ(draws.warning, 1);
    EXPECT_TRUE(app.device_id.empty());

    MeasuringInstrument replugged;
    ts.show(&replugged.sim);
    frame();
    ASSERT_TRUE(app.rask.has_value());
    frame();
    EXPECT_TRUE(app.connected);
    // Live acquisition went on in the connecting frame and in this one.
    EXPECT_EQ(app.latest_spectrum, expected_spectrum(1));
    log::set_sinks({});

    std::ifstream in(*file);
    std::vector<std::string> records;
    const std::regex record(
        R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{6} [+-]\d\d:\d\d\] (\w+) \[Tarmel\] [^:]*frame_update\.cpp:\d+: (.*)$)");
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_match(line, m, record)) {
            records.push_back(m[1].str() + " " + m[2].str());
        }
    }
    EXPECT_EQ(records,
              (std::vector<std::string>{"WARN Connection lost with the device: SIMULATOR.",
                                        "INFO Successfully connected to the device: SIMULATOR."}));
}

TEST_F(FrameWithDevice, BackgroundReferenceAndThePixelAxis) {
    app.single_request = true;
    app.background_pending = true;
    frame();
    EXPECT_EQ(count_lines(inst, "*PARA:AVER 10"), 1u);
    EXPECT_EQ(app.background, expected_spectrum(0));

    app.single_request = true;
    app.reference_pending = true;
    frame();
    EXPECT_EQ(app.reference, expected_spectrum(1));
    EXPECT_EQ(app.background, expected_spectrum(0));

    app.single_request = true;
    frame();
    EXPECT_EQ(count_lines(inst, "*PARA:AVER 1"), 1u);
    EXPECT_EQ(app.traces.traces[0].data, expected_spectrum(2));

    app.x_axes.unit = XAxisUnit::Nanometre;
    frame();
    EXPECT_EQ(app.x_axes.unit, XAxisUnit::Nanometre);
    app.has_calibration = false;
    frame();
    EXPECT_EQ(app.x_axes.unit, XAxisUnit::Pixel);
}

TEST_F(FrameWithDevice, PeriodicCaptureTakesNMeasurementsOneIntervalApart) {
    app.capture_mode = CaptureMode::Periodic;
    app.exposure_ms = 500.0;  // with the 1 s setting an interval of exactly 1.5 s
    app.multi_count = 3;
    app.multi_last = ts.clock->monotonic_now();
    app.multi_running = true;

    frame();
    ts.clock->advance(1499ms);
    frame();
    EXPECT_EQ(app.multi_done, 0u);
    for (std::uint64_t n = 1; n <= 3; ++n) {
        ts.clock->advance(n == 1 ? 1ms : 1500ms);
        frame();
        EXPECT_EQ(app.multi_done, n);
        EXPECT_TRUE(app.multi_append_request);
        EXPECT_EQ(app.traces.traces[0].data, expected_spectrum(n - 1));
        frame();
        EXPECT_FALSE(app.multi_append_request);
    }
    EXPECT_FALSE(app.multi_running);
    EXPECT_TRUE(app.multi_finish_request);
    EXPECT_EQ(count_lines(inst, "*meas:dark "), 3u);

    // 10 ms plus 0.2 s has no exact floating-point sum; exactly 210 ms still counts as elapsed.
    app.exposure_ms = 10.0;
    app.multi_interval_s = 0.2;
    app.multi_count = 1;
    app.multi_done = 0;
    app.multi_last = ts.clock->monotonic_now();
    app.multi_running = true;
    ts.clock->advance(209ms);
    frame();
    EXPECT_EQ(app.multi_done, 0u);
    ts.clock->advance(1ms);
    frame();
    EXPECT_EQ(app.multi_done, 1u);
}

TEST_F(FrameWithDevice, BurstCapturesInOneFrameAndFailuresKeepTheDevice) {
    app.capture_mode = CaptureMode::Burst;
    app.multi_count = 4;
    // "Continue" in the freeze warning starts the capture in the same frame.
    app.freeze_warning_pending = true;
    draws.on_freeze = [](App& a) {
        a.freeze_warning_pending = false;
        a.multi_running = true;
    };
    frame();
    EXPECT_FALSE(app.multi_running);
    EXPECT_TRUE(app.multi_save_request);
    std::vector<std::uint16_t> expected;
    for (std::uint64_t f = 0; f < 4; ++f) {
        for (double v : expected_spectrum(f)) {
            expected.push_back(static_cast<std::uint16_t>(v));
        }
    }
    EXPECT_EQ(app.multi_raw, expected);
    EXPECT_EQ(log.count(info, "Tarmel", "Started capturing multispectra in burst mode (12.4ms)."),
              1u);
    EXPECT_EQ(log.count(info, "Tarmel", "Finished capturing multispectra in burst mode."), 1u);

    app.exposure_ms = 0.05;
    app.multi_count = 1;
    app.multi_running = true;
    inst.sim.clear_transcript();
    log.clear();
    // A burst at the shortest interval, then one whose command is refused.
    frame();
    app.multi_running = true;
    inst.sim.inject(testing::InstrumentSim::Fault::nak());
    frame();
    EXPECT_EQ(log.count(info, "Tarmel", "Started capturing multispectra in burst mode (2.5ms)."),
              2u);
    const auto records = log.records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().level, err);
    EXPECT_TRUE(records.back().message.starts_with(
        "Error occurred while capturing multispectra in burst mode: "));
    EXPECT_TRUE(app.rask.has_value());

    // A failed settings exchange cancels the capture without a word.
    log.clear();
    app.gain = 3.0;
    app.multi_running = true;
    inst.sim.clear_transcript();
    inst.sim.inject(testing::InstrumentSim::Fault::nak());
    frame();
    EXPECT_FALSE(app.multi_running);
    EXPECT_TRUE(log.records().empty());
    EXPECT_EQ(inst.sim.transcript(), (std::vector<std::string>{"*PARA:GAIN 3"}));
}

TEST_F(FrameWithDevice, TriggeredCaptureCollectsItsFrames) {
    app.capture_mode = CaptureMode::Trigger;
    app.multi_count = 3;
    app.trigger_timeout_s = 5.0;
    inst.meas.fire_triggers(3);
    app.multi_running = true;
    frame();
    EXPECT_FALSE(app.multi_running);
    EXPECT_TRUE(app.multi_save_request);
    ASSERT_EQ(app.multi_raw.size(), 3u * 2048u);
    for (std::uint64_t f = 0; f < 3; ++f) {
        EXPECT_EQ(app.multi_raw[f * 2048 + 5], MeasurementSim::sample(f, 5));
    }
    EXPECT_EQ(log.count(info, "Tarmel", "Started capturing multispectra in trigger mode."), 1u);
    EXPECT_EQ(log.count(warn, "Tarmel", "Missed 0 frames."), 1u);
    EXPECT_EQ(log.count(info, "Tarmel", "Finished capturing multispectra in trigger mode."), 1u);
    EXPECT_TRUE(app.rask.has_value());

    // The instrument refuses trigger mode: logged without the error's text, the device kept.
    log.clear();
    app.multi_save_request = false;
    app.multi_running = true;
    inst.sim.inject(testing::InstrumentSim::Fault::nak());
    frame();
    EXPECT_FALSE(app.multi_running);
    EXPECT_FALSE(app.multi_save_request);
    EXPECT_EQ(
        log.count(err, "Tarmel", "Error occurred while capturing multispectra in trigger mode"),
        1u);
    EXPECT_EQ(log.count(warn, "Tarmel", "Missed 0 frames."), 0u);
    EXPECT_TRUE(app.rask.has_value());
}

}  // namespace
}  // namespace tarmel

namespace tarmel {
namespace {

// How the instrument answers "meas:dark" while it is faulty.
enum class DarkFault {
    Nak,      // NAK instead of ACK
    Text,     // a text line instead of ACK
    Garbage,  // bytes that are no reply header instead of ACK
    Silence,  // nothing at all
};

void make_faulty(testing::MeasurementSim& meas, DarkFault fault, int times) {
    switch (fault) {
        case DarkFault::Nak:
            meas.replace_single({0x15}, times);
            return;
        case DarkFault::Text:
            meas.replace_single({'E', 'R', 'R', 'O', 'R', '\r'}, times);
            return;
        case DarkFault::Garbage:
            meas.replace_single({0x41, 0x42, 0x43}, times);
            return;
        case DarkFault::Silence:
            meas.replace_single({}, times);
            return;
    }
    fatal("Unexpected index");
}

struct FailingCase {
    const char* name;
    DarkFault fault;
    int failures;             // meas:dark answers that fail
    const char* error_start;  // of the error the records carry
};

void PrintTo(const FailingCase& c, std::ostream* os) {
    *os << c.name;
}

class MeasurementFailure : public FrameWithDevice,
                           public ::testing::WithParamInterface<FailingCase> {};

std::vector<std::string> warnings_starting(const CapturedLog& log, const std::string& start) {
    std::vector<std::string> out;
    for (const auto& r : log.records()) {
        if (r.level == warn && r.target == "Tarmel" && r.message.starts_with(start)) {
            out.push_back(r.message.substr(start.size()));
        }
    }
    return out;
}

// A failed measurement is retaken once on a fresh connection; when that fails too, the waiting
// requests are given up with one record instead of resetting the instrument again and again.
// That holds for what a person watches: single and live measurements, Background and Reference.
TEST_P(MeasurementFailure, IsRetakenOnceOnAFreshConnection) {
    const FailingCase& c = GetParam();
    make_faulty(inst.meas, c.fault, c.failures);
    app.continuous = true;
    app.single_request = true;
    app.background_pending = true;
    app.reference_pending = true;
    const bool gives_up = c.failures > 1;
    log.clear();

    frame();
    EXPECT_FALSE(app.rask.has_value());
    EXPECT_TRUE(app.continuous && app.single_request);
    // The frame that connects afresh retakes the measurement.
    frame();
    EXPECT_EQ(count_lines(inst, "*RST "), 1u);
    EXPECT_EQ(count_lines(inst, "*meas:dark "), 2u);
    EXPECT_EQ(app.rask.has_value(), !gives_up);

    const auto retried =
        warnings_starting(log, "Measurement failed, retrying on a fresh connection: ");
    const auto given_up = warnings_starting(
        log, "Measurement failed again on a fresh connection; acquisition stopped: ");
    ASSERT_EQ(retried.size(), 1u);
    EXPECT_TRUE(retried[0].starts_with(c.error_start)) << retried[0];
    if (!gives_up) {
        EXPECT_TRUE(given_up.empty());
        EXPECT_FALSE(app.single_request);
        EXPECT_EQ(app.background, expected_spectrum(1));
        EXPECT_TRUE(app.continuous);
        return;
    }
    ASSERT_EQ(given_up.size(), 1u);
    EXPECT_EQ(given_up[0], retried[0]);
    EXPECT_FALSE(app.continuous);
    EXPECT_FALSE(app.single_request);
    EXPECT_FALSE(app.background_pending);
    EXPECT_FALSE(app.reference_pending);
    EXPECT_FALSE(app.background.has_value());
    // One more connection, and then the instrument is left in peace.
    frame();
    ASSERT_TRUE(app.rask.has_value());
    frame();
    frame();
    EXPECT_TRUE(app.connected);
    EXPECT_EQ(count_lines(inst, "*meas:dark "), 2u);
    EXPECT_EQ(count_lines(inst, "*RST "), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MeasurementFailure,
    ::testing::Values(FailingCase{"Nak", DarkFault::Nak, 1000, "Expected Ack, got Nak"},
                      FailingCase{"Text", DarkFault::Text, 1000, "Expected Ack, got "},
                      FailingCase{"Garbage", DarkFault::Garbage, 1000, "Expected Ack, got "},
                      FailingCase{"Silence", DarkFault::Silence, 1000, "Operation timed out"},
                      FailingCase{"TransientNak", DarkFault::Nak, 1, "Expected Ack, got Nak"}),
    [](const ::testing::TestParamInfo<FailingCase>& info) { return std::string(info.param.name); });

// A quick instrument's ACK, BEL and block arriving in one piece are a measurement like any
// other: live acquisition goes on, and the instrument is neither dropped nor reset.
TEST_F(FrameWithDevice, AckAndBellTogetherAreAMeasurementLikeAnyOther) {
    inst.meas.ack_bel_together(3);
    app.continuous = true;
    for (std::uint64_t n = 0; n < 3; ++n) {
        frame();
        ASSERT_TRUE(app.rask.has_value()) << n;
        EXPECT_EQ(app.latest_spectrum, expected_spectrum(n)) << n;
    }
    EXPECT_EQ(count_lines(inst, "*meas:dark "), 3u);
    EXPECT_EQ(count_lines(inst, "*RST "), 0u);
    EXPECT_TRUE(app.connected);
    EXPECT_TRUE(app.continuous);
    EXPECT_TRUE(warnings_starting(log, "Measurement failed").empty());
}

// Runs that nobody watches, against the simulated instrument: a frame every 250 ms on the fake
// clock, each followed by what the pages do with it (Band Monitoring's sample, the periodic rows).
class UnattendedRun : public FrameWithDevice {
  protected:
    static constexpr std::chrono::milliseconds kFrame{250};

    void SetUp() override {
        FrameWithDevice::SetUp();
        app.save_options.folder = folder.path();
    }
    double now_s() const { return frame_clock_seconds(app); }
    void step() {
        ts.clock->advance(kFrame);
        frame();
        sample_when_due(app, now_s());
        service_multi_requests(app, now_s());
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) {
            step();
        }
    }
    std::vector<std::string> records(spdlog::level::level_enum level) const {
        return log.messages(level, "Tarmel");
    }

    // The frames of a stretch of refused measurements, from the first refusal to the frame in
    // which a measurement succeeds again; rows count only up to the frame before.
    struct Attempt {
        platform::Instant start, end;  // of the frame that reconnected
    };
    struct Stretch {
        platform::Instant refused_at;  // the end of the frame of the first refusal
        std::vector<Attempt> attempts;
        int quiet_frames = 0;       // frames in which the instrument heard nothing
        bool rows_written = false;  // a Band Monitoring or periodic row was added meanwhile
    };
    Stretch refuse_measurements(int count, const std::function<std::size_t()>& rows) {
        inst.meas.replace_single({0x15}, count);
        inst.sim.clear_transcript();
        log.clear();
        const std::size_t rows_before = rows();
        Stretch stretch;
        for (int i = 0; i < 20 && app.rask; ++i) {
            step();
        }
        EXPECT_FALSE(app.rask.has_value()) << "the refusal drops the instrument";
        stretch.refused_at = ts.clock->monotonic_now();
        stretch.rows_written = rows() != rows_before;
        for (int i = 0; i < 400 && app.run_waits_for_device; ++i) {
            const std::size_t lines = inst.sim.transcript().size();
            const std::size_t resets = count_lines(inst, "*RST ");
            const platform::Instant start = ts.clock->monotonic_now() + kFrame;
            step();
            if (count_lines(inst, "*RST ") > resets) {
                EXPECT_EQ(count_lines(inst, "*RST "), resets + 1) << "one reset per attempt";
                stretch.attempts.push_back({start, ts.clock->monotonic_now()});
            } else if (inst.sim.transcript().size() == lines) {
                ++stretch.quiet_frames;
            }
            if (app.run_waits_for_device) {
                EXPECT_FALSE(app.connected);
                stretch.rows_written = stretch.rows_written || rows() != rows_before;
            }
        }
        EXPECT_FALSE(app.run_waits_for_device) << "the instrument measures again";
        return stretch;
    }
    // The first retry comes in the frame after the refusal; each later attempt in the first
    // frame that begins one calm pause after the failed attempt before it.
    void expect_calm_attempts(const Stretch& stretch, std::size_t count) {
        ASSERT_EQ(stretch.attempts.size(), count);
        EXPECT_EQ(stretch.attempts[0].start - stretch.refused_at, kFrame);
        for (std::size_t i = 1; i < count; ++i) {
            SCOPED_TRACE(i);
            const auto pause = stretch.attempts[i].start - stretch.attempts[i - 1].end;
            EXPECT_GE(pause, kRunReconnectPause);
            EXPECT_LT(pause, kRunReconnectPause + kFrame);
        }
        EXPECT_GT(stretch.quiet_frames, static_cast<int>(count - 1) * 18)
            << "between the attempts the window is free";
    }
    // One warn record for the failure, one info record for the recovery, and no other.
    void expect_one_record_each() {
        const auto warnings = records(warn);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0],
                  "Measurement failed; the run waits until the device measures again: Expected "
                  "Ack, got Nak");
        EXPECT_EQ(records(info),
                  (std::vector<std::string>{"The device measures again; the run goes on."}));
    }

    testing::TempFolder folder{"tarmel_unattended_run"};
};

TEST_F(UnattendedRun, BandMonitoringWaitsOutRefusedMeasurementsAndGoesOnInTheSameFile) {
    start_band_monitoring(app, now_s());
    ASSERT_TRUE(app.save_options.bm_path.has_value());
    const std::filesystem::path path = *app.save_options.bm_path;
    auto rows = [&] { return testing::read_plain(path).rows.size(); };
    steps(8);
    ASSERT_EQ(rows(), 2u);

    const Stretch stretch = refuse_measurements(4, rows);
    EXPECT_FALSE(stretch.rows_written);
    EXPECT_EQ(app.band_monitoring.times.size(), 3u) << "sampled again in the recovering frame";
    expect_calm_attempts(stretch, 4);
    EXPECT_EQ(count_lines(inst, "*meas:dark "), 5u) << "four refused, then one measured";
    expect_one_record_each();
    EXPECT_TRUE(app.band_monitoring.running);
    EXPECT_FALSE(app.band_monitoring.paused);
    EXPECT_TRUE(app.continuous);

    steps(8);
    EXPECT_EQ(app.save_options.bm_path, path);
    const testing::PlainFile file = testing::read_plain(path);
    ASSERT_EQ(file.rows.size(), 5u);
    EXPECT_GT(file.rows[2][0], file.rows[1][0] + 15.0) << "the stretch leaves a gap in time";
    EXPECT_EQ(file.rows[3][0], file.rows[2][0] + 1.0);
    EXPECT_FALSE(app.save_options.bm_failed);

    stop_band_monitoring(app, now_s());
    EXPECT_EQ(testing::read_plain(path).rows.size(), 5u);
}

TEST_F(UnattendedRun, PeriodicCaptureWaitsOutRefusedMeasurementsAndTakesAllItsRows) {
    app.capture_mode = CaptureMode::Periodic;
    app.multi_count = 5;
    start_multi_capture(app, now_s());
    ASSERT_TRUE(app.save_options.multi_path.has_value());
    const std::filesystem::path path = *app.save_options.multi_path;
    const std::size_t fixed_rows = testing::read_plain(path).rows.size();
    auto rows = [&] { return testing::read_plain(path).rows.size() - fixed_rows; };
    std::vector<Spectrum> taken;
    auto collect = [&](int frames) {
        for (int i = 0; i < frames && app.multi_running; ++i) {
            const std::uint64_t done = app.multi_done;
            step();
            if (app.multi_done > done) {
                taken.push_back(*app.latest_spectrum);
            }
        }
    };
    collect(10);  // 1.01 s apart, so in every fifth frame
    ASSERT_EQ(rows(), 2u);

    const Stretch stretch = refuse_measurements(3, rows);
    EXPECT_FALSE(stretch.rows_written);
    expect_calm_attempts(stretch, 3);
    expect_one_record_each();
    ASSERT_TRUE(app.multi_running);
    EXPECT_EQ(app.multi_done, 3u) << "the recovering measurement is a row of its own";
    taken.push_back(*app.latest_spectrum);

    collect(40);
    EXPECT_FALSE(app.multi_running);
    EXPECT_EQ(app.save_options.multi_path, path);
    EXPECT_FALSE(app.save_options.multi_failed);
    const testing::PlainFile file = testing::read_plain(path);
    ASSERT_EQ(file.rows.size(), fixed_rows + 5);
    ASSERT_EQ(taken.size(), 5u);
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(file.rows[fixed_rows + k], std::vector<double>(taken[k].begin(), taken[k].end()))
            << k;
    }
    EXPECT_EQ(log.count(warn, "Tarmel", "Connection lost with the device: SIMULATOR."), 0u);
}

// An unplugged instrument leaves no port to try: the run waits while it is away, and the
// instrument is looked for in every frame, so it goes on in the frame the instrument is back.
TEST_F(UnattendedRun, BandMonitoringPausesWhileTheInstrumentIsAwayAndGoesOnWhenItIsBack) {
    start_band_monitoring(app, now_s());
    const std::filesystem::path path = *app.save_options.bm_path;
    steps(4);
    ASSERT_EQ(testing::read_plain(path).rows.size(), 1u);
    log.clear();

    inst.sim.unplug();
    ts.show(nullptr);
    step();
    EXPECT_TRUE(app.run_waits_for_device);
    steps(12);
    EXPECT_TRUE(app.band_monitoring.paused);
    EXPECT_FALSE(band_pause_allowed(app));
    EXPECT_EQ(app.band_monitoring.times.size(), 1u);

    MeasuringInstrument replugged;
    ts.show(&replugged.sim);
    step();
    EXPECT_TRUE(app.rask.has_value());
    EXPECT_FALSE(app.run_waits_for_device);
    EXPECT_FALSE(app.band_monitoring.paused);
    EXPECT_EQ(app.band_monitoring.times.size(), 2u) << "sampled in the frame it came back";
    step();
    EXPECT_TRUE(app.connected);
    EXPECT_EQ(testing::read_plain(path).rows.size(), 2u);
    const auto warnings = records(warn);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].starts_with(
        "Measurement failed; the run waits until the device measures again: "))
        << warnings[0];
    EXPECT_EQ(records(info),
              (std::vector<std::string>{"The device measures again; the run goes on."}));
}

// Ending the run ends its wait without a word to the instrument. The frames after it stay free
// until the calm pause is over; then the instrument is tried as at any other time, and live
// acquisition, which failed along with the run, stops at its next failure.
TEST_F(UnattendedRun, StoppingAWaitingRunFinishesItsFileWithoutTheInstrument) {
    start_band_monitoring(app, now_s());
    const std::filesystem::path path = *app.save_options.bm_path;
    steps(4);
    inst.meas.replace_single({0x15}, 1000);
    steps(2);  // refused, then refused again on a fresh connection
    ASSERT_TRUE(app.run_waits_for_device);
    inst.sim.clear_transcript();
    log.clear();
    stop_band_monitoring(app, now_s());
    ASSERT_TRUE(inst.sim.wait_until_answered(std::chrono::seconds(10)));
    EXPECT_TRUE(inst.sim.transcript().empty());
    EXPECT_EQ(testing::read_plain(path).rows.size(), 1u);
    EXPECT_EQ(app.save_options.bm_saved_at, now_s()) << "finished";
    EXPECT_FALSE(app.save_options.bm_failed);

    int free_frames = 0;
    // Each frame's lines are in the transcript before the next frame is counted.
    for (; free_frames < 40 && inst.sim.wait_until_answered(std::chrono::seconds(10)) &&
           inst.sim.transcript().empty();
         ++free_frames) {
        step();
    }
    EXPECT_FALSE(app.run_waits_for_device);
    EXPECT_GE(free_frames, 19);
    EXPECT_EQ(count_lines(inst, "*RST "), 1u);
    EXPECT_EQ(count_lines(inst, "*meas:dark "), 1u);
    EXPECT_FALSE(app.continuous);
    EXPECT_EQ(warnings_starting(log,
                                "Measurement failed again on a fresh connection; acquisition "
                                "stopped: "),
              (std::vector<std::string>{"Expected Ack, got Nak"}));
}

}  // namespace
}  // namespace tarmel
