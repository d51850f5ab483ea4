#include "model/frame_update.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "captured_log.h"
#include "device_fixture.h"
#include "model/app.h"
#include "model/traces.h"
#include "platform/fatal.h"
#include "platform/log.h"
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

std::size_t count_records(const CapturedLog& log, spdlog::level::level_enum level,
                          const std::string& message) {
    const auto records = log.records();
    return static_cast<std::size_t>(std::count_if(records.begin(), records.end(), [&](auto& r) {
        return r.level == level && r.target == "Tarmel" && r.message == message;
    }));
}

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
    EXPECT_EQ(count_records(log, warn, "No device connected."), 1u);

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
    EXPECT_EQ(count_records(log, warn, "Connection lost with the device: VESK-7."), 1u);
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
    EXPECT_EQ(count_records(log, debug, "Shutting down.."), 1u);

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
        std::vector<std::string> warnings;
        for (const auto& r : log.records()) {
            if (r.level == warn && r.target == "Tarmel") {
                warnings.push_back(r.message);
            }
        }
        EXPECT_EQ(warnings, step.new_records) << step.what;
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

    EXPECT_EQ(count_records(log, info, "Successfully connected to the device: " + shown + "."), 1u);
    EXPECT_EQ(count_records(log, warn, "Connection lost with the device: " + shown + "."), 1u);
    EXPECT_TRUE(log.contains(
        spdlog::level::trace, "Tarmel",
        "Successfully unwrapped Result 'rask.p().id_device().get_cached()' value: " + shown));
    for (const auto& r : log.records()) {
        EXPECT_EQ(r.message.find_first_of("\n\x1b"), std::string::npos) << r.message;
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
    log::LevelSpec levels;
    levels.default_level = spdlog::level::trace;
    auto file = log::start_file_logging(dir.path(), ts.clock->local_now(), levels);
    ASSERT_TRUE(file.has_value()) << file.error();

    app.band_monitoring.running = true;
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
    EXPECT_TRUE(app.band_monitoring.paused);
    EXPECT_TRUE(app.device_id.empty());

    MeasuringInstrument replugged;
    ts.show(&replugged.sim);
    frame();
    ASSERT_TRUE(app.rask.has_value());
    frame();
    EXPECT_TRUE(app.connected);
    EXPECT_FALSE(app.band_monitoring.paused);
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
    EXPECT_EQ(count_records(log, info, "Started capturing multispectra in burst mode (12.4ms)."),
              1u);
    EXPECT_EQ(count_records(log, info, "Finished capturing multispectra in burst mode."), 1u);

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
    EXPECT_EQ(count_records(log, info, "Started capturing multispectra in burst mode (2.5ms)."),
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
    EXPECT_EQ(count_records(log, info, "Started capturing multispectra in trigger mode."), 1u);
    EXPECT_EQ(count_records(log, warn, "Missed 0 frames."), 1u);
    EXPECT_EQ(count_records(log, info, "Finished capturing multispectra in trigger mode."), 1u);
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
        count_records(log, err, "Error occurred while capturing multispectra in trigger mode"), 1u);
    EXPECT_EQ(count_records(log, warn, "Missed 0 frames."), 0u);
    EXPECT_TRUE(app.rask.has_value());
}

}  // namespace
}  // namespace tarmel

namespace tarmel {
namespace {

// How the instrument answers "meas:dark" while it is faulty.
enum class DarkFault {
    Nak,             // NAK instead of ACK
    Text,            // a text line instead of ACK
    Garbage,         // bytes that are no reply header instead of ACK
    Silence,         // nothing at all
    AckBelTogether,  // ACK, BEL and the block in one piece, read as one unsolicited block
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
        case DarkFault::AckBelTogether:
            meas.ack_bel_together(times);
            return;
    }
    fatal("Unexpected index");
}

struct FailingCase {
    const char* name;
    DarkFault fault;
    int failures;  // meas:dark answers that fail
    bool periodic;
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
TEST_P(MeasurementFailure, IsRetakenOnceOnAFreshConnection) {
    const FailingCase& c = GetParam();
    make_faulty(inst.meas, c.fault, c.failures);
    if (c.periodic) {
        app.capture_mode = CaptureMode::Periodic;
        app.multi_count = 5;
        app.multi_last = ts.clock->monotonic_now();
        app.multi_running = true;
        ts.clock->advance(2s);
    } else {
        app.continuous = true;
        app.single_request = true;
        app.background_pending = true;
        app.reference_pending = true;
    }
    const bool gives_up = c.failures > 1;
    log.clear();

    frame();
    EXPECT_FALSE(app.rask.has_value());
    EXPECT_TRUE(c.periodic ? app.multi_running : app.continuous && app.single_request);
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
        if (c.periodic) {
            EXPECT_EQ(app.multi_done, 1u);
            EXPECT_TRUE(app.multi_running);
        } else {
            EXPECT_FALSE(app.single_request);
            EXPECT_EQ(app.background, expected_spectrum(1));
            EXPECT_TRUE(app.continuous);
        }
        return;
    }
    ASSERT_EQ(given_up.size(), 1u);
    EXPECT_EQ(given_up[0], retried[0]);
    if (c.periodic) {
        EXPECT_FALSE(app.multi_running);
        EXPECT_TRUE(app.multi_finish_request);
        EXPECT_EQ(app.multi_done, 0u);
    } else {
        EXPECT_FALSE(app.continuous);
        EXPECT_FALSE(app.single_request);
        EXPECT_FALSE(app.background_pending);
        EXPECT_FALSE(app.reference_pending);
        EXPECT_FALSE(app.background.has_value());
    }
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
    ::testing::Values(
        FailingCase{"Nak", DarkFault::Nak, 1000, false, "Expected Ack, got Nak"},
        FailingCase{"Text", DarkFault::Text, 1000, false, "Expected Ack, got "},
        FailingCase{"Garbage", DarkFault::Garbage, 1000, false, "Expected Ack, got "},
        FailingCase{"Silence", DarkFault::Silence, 1000, false, "Operation timed out"},
        FailingCase{"AckBelTogether", DarkFault::AckBelTogether, 1000, false,
                    "Operation timed out"},
        FailingCase{"PeriodicNak", DarkFault::Nak, 1000, true, "Expected Ack, got Nak"},
        FailingCase{"TransientNak", DarkFault::Nak, 1, false, "Expected Ack, got Nak"},
        FailingCase{"PeriodicTransientNak", DarkFault::Nak, 1, true, "Expected Ack, got Nak"}),
    [](const ::testing::TestParamInfo<FailingCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarmel
