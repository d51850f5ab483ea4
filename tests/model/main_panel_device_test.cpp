/*
 * Drives connecting, identifying, settings exchange and measuring against a simulated instrument,
 * then checks both the App state left behind and the exact lines the simulator received.
 * TestServices supplies the port list and a fake clock, so pauses and deadlines are compared as
 * exact durations instead of being waited for. The connection tests start from an unopened port
 * and follow the reset, the reopening and the first settings; the settings and measurement tests
 * open the instrument directly and put it into the App. Transcripts are cleared before a step
 * whose lines are to be counted, because the simulator records everything since its start.
 */
#include "model/main_panel_device.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "captured_log.h"
#include "device_fixture.h"
#include "model/app.h"
#include "rask/calibration.h"
#include "rask/discovery.h"
#include "rask/serial.h"

namespace tarmel {
namespace {

using testing::CapturedLog;
using testing::MeasuringInstrument;
using testing::TestServices;

// The lines sent after the last port preparation ("*PARA:TRSL 1" ends it), queries left out.
std::vector<std::string> commands_after_opening(const MeasuringInstrument& inst) {
    const auto lines = inst.sim.commands();
    std::size_t start = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == "*PARA:TRSL 1") {
            // Overwriting the position at each match leaves the one after the last match, which
            // skips the opening made before the reset. With no match it stays 0 and all lines are
            // returned.
            start = i + 1;
        }
    }
    return {lines.begin() + static_cast<std::ptrdiff_t>(start), lines.end()};
}

// Computes the expected axis from the simulator's own FIT0 and FIT1, so the tests compare against
// the same library function and need no table of numbers. Both parameters must be present in the
// simulator, since the optionals are dereferenced unchecked.
std::vector<double> simulator_wavelengths(const MeasuringInstrument& inst) {
    rask::CalibrationInputs in;
    in.first_pixel = 0;
    in.last_pixel = 2047;
    in.pixel_count = static_cast<std::uint32_t>(inst.meas.pixels());
    in.binning = 1;
    in.coefficients = {std::stod(*inst.sim.param("PARA:FIT0")),
                       std::stod(*inst.sim.param("PARA:FIT1")), 0, 0, 0};
    return rask::compute_wavelengths(in);
}

// Gives the simulator a gain and offset of its own and the App an exposure, then checks which side
// wins: gain and offset are taken over from the instrument, while the exposure of 25 ms is sent to
// it.
TEST(ConnectDevice, Class100AtStartPreparesTheInstrumentAndFitsAxesAndBands) {
    MeasuringInstrument inst;
    inst.sim.set_param("PARA:GAIN", "2.5");
    inst.sim.set_param("PARA:OFFS", "-12");
    TestServices ts;
    ts.show(&inst.sim);
    App app = ts.app();
    app.exposure_ms = 25.0;
    app.imported.plot_x_axes.unit = XAxisUnit::Nanometre;
    // Taken from the fake clock before connecting, so the difference checked later is exactly the
    // time the attempt spent waiting.
    const auto t0 = ts.clock->monotonic_now();

    auto dev = connect_device(app);
    ASSERT_TRUE(dev.has_value()) << dev.error().full();

    // One reset between the two openings, the pause taken on the App's clock.
    const auto lines = inst.sim.commands();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "*RST "), 1);
    EXPECT_EQ(ts.clock->monotonic_now() - t0, std::chrono::seconds(1));
    // Comparing the whole list fixes the order as well as the content, and an additional command
    // would fail it too.
    EXPECT_EQ(commands_after_opening(inst),
              (std::vector<std::string>{"*PARA:TINT 25", "*PARA:FUNC 2", "*PARA:OVSAMP 1",
                                        "*PARA:AVER 1", "*PARA:TRIG 0", "*PARA:DIRECT 1"}));

    // This bound is compared with a tolerance of a few units in the last place, whereas the other
    // settings must match exactly.
    EXPECT_DOUBLE_EQ(app.exposure_range_ms.start, 0.012);
    EXPECT_EQ(app.exposure_range_ms.end, 2000.0);
    EXPECT_EQ(app.exposure_ms, 25.0);
    EXPECT_TRUE(app.sensor_class_100);
    EXPECT_EQ(app.capture_mode, CaptureMode::Burst);
    // The user's value and the device's value must both equal what the simulator held, so a fresh
    // connection starts with no difference between them.
    EXPECT_EQ(app.gain, 2.5);
    EXPECT_EQ(app.device_gain, 2.5);
    EXPECT_EQ(app.offset_mv, -12);
    EXPECT_EQ(app.device_offset_mv, -12);

    const auto wl = simulator_wavelengths(inst);
    EXPECT_EQ(app.x_axes[XAxisUnit::Micrometre].values, wl);
    EXPECT_EQ(app.x_axes.unit, XAxisUnit::Micrometre);
    // The imported axes still span 0 ... 0, so the Load Data plot is widened to cover both.
    const auto& plot = app.imported.plot_x_axes;
    // Stops the test here on a wrong size, because front() and back() on an empty vector are
    // undefined.
    ASSERT_EQ(plot[XAxisUnit::Micrometre].values.size(), kPixelCount);
    EXPECT_EQ(plot[XAxisUnit::Micrometre].values.front(), 0.0);
    EXPECT_EQ(plot[XAxisUnit::Micrometre].values.back(), wl.back());
    EXPECT_EQ(plot.unit, XAxisUnit::Nanometre);

    EXPECT_EQ(app.band_monitoring.wavelength_limits, (std::pair{wl.front(), wl.back()}));
    // The band starts at a constant but ends at a distance from the first wavelength, so only the
    // end moves with the coefficients. Class 110 below uses 7.5 and a distance of 1.666...
    // instead.
    EXPECT_EQ(app.band_monitoring.band1().start, 1.98);
    EXPECT_EQ(app.band_monitoring.band1().end, wl.front() + 1.1066666666666667);
    ASSERT_TRUE(app.band_monitoring.band1().stats.has_value());

    // Reconnecting to the same instrument keeps the user's axis choice and the band history.
    dev = rask::Result<rask::Spectrometer>(std::unexpected(rask::Error("closed")));
    app.x_axes.unit = XAxisUnit::Wavenumber;
    app.band_monitoring.band1().history.push_back(42.0);
    // The first Spectrometer has been destroyed by assigning an error to dev. The port is opened
    // exclusively, so the second connection could not succeed while the first was still held.
    auto again = connect_device(app);
    ASSERT_TRUE(again.has_value()) << again.error().full();
    EXPECT_EQ(app.x_axes.unit, XAxisUnit::Wavenumber);
    // The one value pushed by hand is still there, so the reconnection neither cleared the history
    // nor added to it.
    EXPECT_EQ(app.band_monitoring.band1().history.size(), 1u);
}

// The App starts as class 100 and meets a class 110 instrument, which covers the change of capture
// mode, shortest exposure and band defaults within one connection.
TEST(ConnectDevice, Class110SwitchesModeExposureAndBandDefaults) {
    MeasuringInstrument inst;
    inst.sim.set_param("PARA:SENS", "110");
    inst.sim.set_param("PARA:ROWCOUNT", "256");
    inst.sim.set_param("PARA:ROWRAN", "0 255");
    inst.sim.set_param("PARA:FIT0", "7.6");
    inst.sim.set_param("PARA:FIT1", "0.002");
    TestServices ts;
    ts.show(&inst.sim);
    App app = ts.app();
    app.exposure_ms = 50.0;

    auto dev = connect_device(app);
    ASSERT_TRUE(dev.has_value()) << dev.error().full();

    EXPECT_FALSE(app.sensor_class_100);
    EXPECT_EQ(app.capture_mode, CaptureMode::Periodic);
    EXPECT_EQ(app.exposure_range_ms.start, 10.0);
    // The class changed, so the safe 10 ms goes out instead of the window's exposure.
    const auto sent = commands_after_opening(inst);
    // The six settings lines end the sequence, as in the class 100 test, so the exposure is found
    // at size - 6 whatever comes before them. Without this check a shorter list would make the
    // unsigned subtraction wrap to a huge index.
    ASSERT_GE(sent.size(), 6u);
    EXPECT_EQ(sent[sent.size() - 6], "*PARA:TINT 10");
    // Only the line sent uses 10 ms. The user's 50 ms stays in the App.
    EXPECT_EQ(app.exposure_ms, 50.0);
    const auto wl = simulator_wavelengths(inst);
    EXPECT_EQ(app.band_monitoring.band1().start, 7.5);
    EXPECT_EQ(app.band_monitoring.band1().end, wl.front() + 1.6666666666666667);
}

// Searches the full transcript, which also holds queries, and matches whole lines. The space in
// "*RST " is therefore part of what is compared.
std::size_t count_line(const MeasuringInstrument& inst, const std::string& line) {
    const auto lines = inst.sim.transcript();
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

// Answers by opening the port itself. The opened port is a temporary that is destroyed on return,
// so asking does not keep the port busy for the next connection attempt.
bool port_is_free(const std::string& path) {
    // The instrument is opened exclusively while it is held.
    return rask::open_serial_port(path).has_value();
}

// An instrument whose frames could not be taken is refused before it is reset, with one record
// of the reason, and its port is left alone until it has left the port list.
TEST(ConnectDevice, UnusablePixelCountIsRefusedBeforeTheResetUntilUnplugged) {
    struct Case {
        const char* pixels;
        const char* reason;
    };
    // The last value is the largest 32-bit unsigned number, so a size calculation that wrapped
    // around could turn it into something that looks acceptable.
    const Case cases[] = {
        {"0", "The device reports no pixels (PARA:PIXEL 0)."},
        {"32768", "The device reports 32768 pixels, more than one frame can hold."},
        {"4294967295", "The device reports 4294967295 pixels, more than one frame can hold."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixels);
        MeasuringInstrument inst;
        inst.sim.set_param("PARA:PIXEL", c.pixels);
        TestServices ts;
        ts.show(&inst.sim);
        App app = ts.app();
        CapturedLog log;
        const std::string record = fmt::format(
            "Could not connect to the device: Refused the device on {} until it is unplugged: {}",
            inst.sim.port_path(), c.reason);
        // Counts anew at each call, so the same check can follow every later attempt. The text
        // holds the port and the reason, which keeps other warnings out of the count.
        auto records = [&] { return log.count(spdlog::level::warn, "Tarmel", record); };

        connect_and_identify(app);
        EXPECT_FALSE(app.rask.has_value());
        EXPECT_EQ(count_line(inst, "*RST "), 0u);
        EXPECT_EQ(records(), 1u);
        EXPECT_TRUE(port_is_free(inst.sim.port_path()));
        // The limits are still 0 to 0, so no wavelength axis was fitted for the refused
        // instrument.
        EXPECT_EQ(app.band_monitoring.wavelength_limits, (std::pair{0.0, 0.0}));

        // Left alone while it stays plugged in: no exchange, no further record.
        inst.sim.clear_transcript();
        connect_and_identify(app);
        connect_and_identify(app);
        // Lets the simulator finish reading before the transcript is inspected. Otherwise a line
        // sent by the attempts above could arrive just after the check and go unnoticed. The 10 s
        // is an upper limit, not a fixed wait.
        ASSERT_TRUE(inst.sim.wait_until_answered(std::chrono::seconds(10)));
        EXPECT_TRUE(inst.sim.transcript().empty());
        EXPECT_EQ(records(), 1u);

        // Plugged in again, it is looked at (and refused) once more.
        ts.show(nullptr);
        // An attempt has to run while the list is empty, because that is when the App can see that
        // the port has gone. Showing the instrument again without it would look as if it had
        // stayed plugged in.
        connect_and_identify(app);
        ts.show(&inst.sim);
        connect_and_identify(app);
        EXPECT_FALSE(inst.sim.transcript().empty());
        EXPECT_EQ(count_line(inst, "*RST "), 0u);
        EXPECT_EQ(records(), 2u);
        EXPECT_FALSE(app.rask.has_value());
    }
}

// The machine's port list while the instrument reboots after its reset: from the first
// reopening on, its port is missing until `absent_for` has passed on the App's clock.
class RebootingPorts final : public rask::PortLister {
  public:
    RebootingPorts(std::string path, std::shared_ptr<testing::FakeClock> clock,
                   std::chrono::milliseconds absent_for)
        : path_(std::move(path)), clock_(std::move(clock)), absent_for_(absent_for) {}

    // Relies on one listing per opening. With an absence of 3 s the second listing comes 1 s after
    // the start, so the port is hidden until 4 s. With an absence of 0 the return time equals the
    // current time, and the port is listed at once.
    std::expected<std::vector<rask::PortInfo>, std::string> available_ports() override {
        // The first listing opens the instrument before its reset; the second is the reopening.
        if (++listings_ == 2) {
            back_at_ = clock_->monotonic_now() + absent_for_;
        }
        // The comparison is strict, so the port is back at the very instant the absence ends. The
        // "back just in time" case depends on this.
        if (back_at_ && clock_->monotonic_now() < *back_at_) {
            return std::vector<rask::PortInfo>{};
        }
        return std::vector<rask::PortInfo>{rask::PortInfo::usb_port(path_)};
    }

  private:
    std::string path_;
    std::shared_ptr<testing::FakeClock> clock_;
    std::chrono::milliseconds absent_for_;
    int listings_ = 0;
    // Empty until the second listing, which keeps the port visible for the opening that precedes
    // the reset.
    std::optional<platform::Instant> back_at_;
};

// One row of the reboot table. The absence and the silent openings are separate causes of delay:
// the first hides the port from the list, the second leaves it listed but unanswering.
struct RebootCase {
    const char* what;
    std::chrono::milliseconds absent_for;  // after the 1 s pause that follows the reset
    int silent_openings;                   // reopenings the instrument does not answer
    bool connects;
    std::chrono::milliseconds elapsed;  // on the App's clock, from the start of the attempt
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RebootCase. Without it a failure would print the bytes of the struct.
void PrintTo(const RebootCase& c, std::ostream* os) {
    *os << c.what;
}

class SlowReboot : public ::testing::TestWithParam<RebootCase> {};

// A slow reboot is waited for (up to 10 s after the reset) without resetting the instrument
// again; a reboot that takes longer fails the attempt with a reason.
TEST_P(SlowReboot, IsWaitedForWithoutAnotherReset) {
    const RebootCase& c = GetParam();
    MeasuringInstrument inst;
    const int silent_lines = 3 * c.silent_openings;  // the CR, PARA:TRIG and PARA:TRSL of each
    inst.sim.on_command("RST",
                        [&inst, silent_lines](testing::InstrumentSim::Reply& r, std::string_view) {
                            r.ack();
                            // The faults are queued from inside the reset's own handler so that
                            // they hit the reopening and not the first opening. One silent opening
                            // queues 3 of them; with none the loop does nothing.
                            for (int i = 0; i < silent_lines; ++i) {
                                inst.sim.inject(testing::InstrumentSim::Fault::silence());
                            }
                        });
    TestServices ts;
    Services services = ts.services();
    // The lister is replaced before the App is created from these services. It shares the fake
    // clock with the App, so the App's own waiting is what brings the port back.
    services.port_lister =
        std::make_shared<RebootingPorts>(inst.sim.port_path(), ts.clock, c.absent_for);
    App app = App::create(services);
    const auto t0 = ts.clock->monotonic_now();

    auto dev = connect_device(app);
    EXPECT_EQ(dev.has_value(), c.connects) << (dev ? "" : dev.error().full());
    // The reset goes out unanswered, and the simulator may read it a moment after the attempt.
    ASSERT_TRUE(inst.sim.wait_until_answered(std::chrono::seconds(10)));
    EXPECT_EQ(count_line(inst, "*RST "), 1u);
    EXPECT_EQ(ts.clock->monotonic_now() - t0, c.elapsed);
    if (!dev) {
        EXPECT_TRUE(dev.error().message().starts_with(
            "The device did not come back within 10 s of its reset: "))
            << dev.error().full();
        // The port is still unlisted when the time runs out, yet the error kind must differ from
        // NotFound. A device that failed to return can thus be told from one that was not there.
        EXPECT_NE(dev.error().kind(), rask::ErrorKind::NotFound);
    }
}

// The expected time is the 1 s pause plus the absence: 1 + 3 = 4 s, and 1 + 9 = 10 s still
// connects. An absence of 9.5 s would need 10.5 s, so the attempt ends at 10 s. One silent opening
// costs a further 500 ms.
INSTANTIATE_TEST_SUITE_P(
    Cases, SlowReboot,
    ::testing::Values(RebootCase{"back within the pause", std::chrono::milliseconds(0), 0, true,
                                 std::chrono::milliseconds(1000)},
                      RebootCase{"absent for 3 s", std::chrono::milliseconds(3000), 0, true,
                                 std::chrono::milliseconds(4000)},
                      RebootCase{"back just in time", std::chrono::milliseconds(9000), 0, true,
                                 std::chrono::milliseconds(10000)},
                      RebootCase{"back too late", std::chrono::milliseconds(9500), 0, false,
                                 std::chrono::milliseconds(10000)},
                      RebootCase{"listed but silent at first", std::chrono::milliseconds(0), 1,
                                 true, std::chrono::milliseconds(1500)}),
    [](const ::testing::TestParamInfo<RebootCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "absent for 3
        // s" becomes "absent_for_3_s". The cast is needed because std::isalnum is undefined for
        // negative char values. Two descriptions must not map to the same name.
        std::string name;
        for (const char* p = info.param.what; *p != 0; ++p) {
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        }
        return name;
    });

TEST(ConnectDevice, FailsAtOnceWithoutAMatchingPort) {
    TestServices ts;
    App app = ts.app();
    const auto t0 = ts.clock->monotonic_now();
    EXPECT_FALSE(connect_device(app).has_value());

    // A missing lister must give the same plain failure as an empty list. The unchanged clock
    // below shows that neither attempt waited or retried after a pause.
    app.services.port_lister = nullptr;
    EXPECT_FALSE(connect_device(app).has_value());
    EXPECT_EQ(ts.clock->monotonic_now(), t0);
}

TEST(IdentifyDevice, NameAndCalibrationFromTheCoefficients) {
    MeasuringInstrument inst;
    TestServices ts;
    ts.show(&inst.sim);
    auto dev = rask::open(*ts.ports, std::nullopt, std::nullopt, false);
    ASSERT_TRUE(dev.has_value()) << dev.error().full();

    struct Case {
        std::optional<double> fit0;  // absent: the instrument cannot answer
        std::optional<double> fit1;
        bool calibrated;
    };
    // Only the first row has both coefficients acceptable. The others spoil one or both, or leave
    // one out, so a check that looked at a single coefficient would fail here.
    const Case cases[] = {
        {1.5, 0.001, true},  {100.0, 0.001, false},        {1.5, 0.5, false},
        {100.0, 0.5, false}, {std::nullopt, 0.001, false}, {1.5, std::nullopt, false},
    };
    for (const auto& c : cases) {
        // Cache and simulator are changed together. If the cache alone were emptied, a query could
        // fetch the previous row's value and the coefficient would not be absent.
        dev->cache().fit0 = c.fit0;
        dev->cache().fit1 = c.fit1;
        for (const auto& [name, value] : {std::pair{"PARA:FIT0", c.fit0}, {"PARA:FIT1", c.fit1}}) {
            if (value) {
                // std::to_string writes six decimals, which is enough for 0.001, the smallest
                // value in the table.
                inst.sim.set_param(name, std::to_string(*value));
            } else {
                inst.sim.remove_param(name);
            }
        }
        CapturedLog log;
        auto id = identify_device(*dev);
        ASSERT_TRUE(id.has_value());
        EXPECT_EQ(id->first, "SIMULATOR");
        EXPECT_EQ(id->second, c.calibrated)
            << "FIT0 " << c.fit0.value_or(NAN) << " FIT1 " << c.fit1.value_or(NAN);
        EXPECT_TRUE(log.contains(
            spdlog::level::trace, "Tarmel",
            "Successfully unwrapped Result 'rask.p().id_device().get_cached()' value: SIMULATOR"));
    }

    // Without a readable name there is no result, after a second attempt.
    dev->cache().devnum.reset();
    // The cached name is gone as well, so the name has to be asked for and the instrument can no
    // longer supply it. Clearing the transcript makes the two queries counted below belong to this
    // call alone.
    inst.sim.remove_param("PARA:DEVNUM");
    inst.sim.clear_transcript();
    CapturedLog log;
    EXPECT_FALSE(identify_device(*dev).has_value());
    const auto lines = inst.sim.transcript();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "*PARA:DEVNUM?"), 2);
    const auto records = log.records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.front().level, spdlog::level::trace);
    EXPECT_TRUE(records.front().message.starts_with(
        "Failed to unwrap Result 'rask.p().id_device().get_cached()' - error: "))
        << records.front().message;
}

// One open instrument whose settings equal the App's defaults, as after a connection.
class DeviceSettings : public ::testing::Test {
  protected:
    // Opens the instrument without connect_device, so no reset and no settings are sent. The tests
    // therefore rely on the simulator's start values matching the App's defaults.
    void SetUp() override {
        ts.show(&inst.sim);
        auto dev = rask::open(*ts.ports, std::nullopt, std::nullopt, false);
        ASSERT_TRUE(dev.has_value()) << dev.error().full();
        app.rask = std::move(*dev);
        inst.sim.clear_transcript();
    }

    // Returns only the lines of this one exchange, since the transcript is emptied first. An empty
    // result means that nothing differed.
    std::vector<std::string> sync() {
        inst.sim.clear_transcript();
        auto r = sync_device_settings(app);
        EXPECT_TRUE(r.has_value()) << r.error().full();
        return inst.sim.transcript();
    }

    // The declaration order matters: app is initialised from ts, and members are destroyed in
    // reverse, so the App lets go of its open instrument before the simulator disappears.
    MeasuringInstrument inst;
    TestServices ts;
    App app = ts.app();
};

TEST_F(DeviceSettings, SendsOnlyWhatDiffersAndOnlyWithinTheAllowedRanges) {
    using Lines = std::vector<std::string>;
    struct Step {
        const char* what;
        std::function<void(App&)> change;
        Lines sent;
    };
    // The steps build on each other, as each change is made to the App the previous step left.
    // Moving or removing one alters what the later ones send.
    const Step steps[] = {
        {"defaults match the instrument", [](App&) {}, {}},
        {"background pending uses its averages",
         [](App& a) { a.background_pending = true; },
         {"*PARA:AVER 10"}},
        {"back to live averages", [](App& a) { a.background_pending = false; }, {"*PARA:AVER 1"}},
        {"exposure that does not survive the round trip",
         [](App& a) { a.exposure_ms = 0.0123456789; },
         {"*PARA:TINT 0.012346"}},
        {"... is sent again", [](App&) {}, {"*PARA:TINT 0.012346"}},
        {"exposure that survives it", [](App& a) { a.exposure_ms = 0.012; }, {"*PARA:TINT 0.012"}},
        {"... is sent once", [](App&) {}, {}},
        {"0.015 ms comes back different",
         [](App& a) { a.exposure_ms = 0.015; },
         {"*PARA:TINT 0.015000000000000001"}},
        {"... and is sent every time", [](App&) {}, {"*PARA:TINT 0.015000000000000001"}},
        {"gain and offset",
         [](App& a) {
             // Replaces the 0.015 that is sent every time, so the following steps are no longer
             // mixed with a repeated exposure line.
             a.exposure_ms = 10.0;
             a.gain = 2.5;
             a.offset_mv = -20;
         },
         {"*PARA:TINT 10", "*PARA:GAIN 2.5", "*PARA:OFFS -20"}},
        {"exposure and averages above their ranges",
         [](App& a) {
             // Values past the upper end are cut to it: 5000 ms becomes 2000 and 500 averages
             // become 100.
             a.exposure_ms = 5000.0;
             a.averages = 500;
         },
         {"*PARA:TINT 2000", "*PARA:AVER 100"}},
        {"NaN exposure and zero averages",
         [](App& a) {
             // NaN fails every comparison, so an ordinary clamp would let it through. It has to
             // end up as the lower bound, 0.012, just as 0 averages become 1.
             a.exposure_ms = NAN;
             a.averages = 0;
         },
         {"*PARA:TINT 0.012", "*PARA:AVER 1"}},
        {"reference averages above their range",
         [](App& a) {
             // A pending Reference switches to the separate averages setting, whose limit is 1000
             // and not 100. No exposure line is expected, because 0.012 survived the round trip in
             // the step before.
             a.reference_pending = true;
             a.bg_ref_averages = 5000;
         },
         {"*PARA:AVER 1000"}},
    };
    for (const auto& step : steps) {
        step.change(app);
        EXPECT_EQ(sync(), step.sent) << step.what;
    }
    // The limited values are also written back to the App, so the window shows what the instrument
    // was told and not what was typed.
    EXPECT_EQ(app.exposure_ms, 0.012);
    EXPECT_EQ(app.averages, 1u);
    EXPECT_EQ(app.bg_ref_averages, 1000u);
}

TEST_F(DeviceSettings, MeasureSpectrumKeepsTheLatestAndLeavesItOnFailure) {
    auto first = measure_spectrum(app);
    ASSERT_TRUE(first.has_value()) << first.error().full();
    EXPECT_EQ(app.latest_spectrum, testing::expected_spectrum(0));
    auto second = measure_spectrum(app);
    ASSERT_TRUE(second.has_value()) << second.error().full();
    EXPECT_EQ(app.latest_spectrum, testing::expected_spectrum(1));

    // The refusal hits the measurement itself, because no setting differs at this point and
    // nothing is sent ahead of it.
    inst.sim.inject(testing::InstrumentSim::Fault::nak());
    EXPECT_FALSE(measure_spectrum(app).has_value());
    EXPECT_EQ(app.latest_spectrum, testing::expected_spectrum(1));

    // A failed settings exchange stops before measuring.
    app.gain = 3.0;
    // The changed gain has to be sent first, so this refusal is used up by the settings exchange.
    inst.sim.inject(testing::InstrumentSim::Fault::nak());
    EXPECT_FALSE(measure_spectrum(app).has_value());
    const auto lines = inst.sim.transcript();
    // Two successful measurements and the refused one make 3. A fourth line would mean that
    // measuring went on after the settings had failed.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "*meas:dark "), 3);
}

TEST(MeasureSpectrum, WithoutInstrumentSucceedsAndChangesNothing) {
    TestServices ts;
    App app = ts.app();
    // A recognisable spectrum is put in place first, so that clearing or replacing it would be
    // noticed.
    app.latest_spectrum = Spectrum{1.0, 2.0};
    EXPECT_TRUE(measure_spectrum(app).has_value());
    EXPECT_TRUE(sync_device_settings(app).has_value());
    EXPECT_EQ(app.latest_spectrum, (Spectrum{1.0, 2.0}));
}

TEST(StoreReference, CopiesTheLatestSpectrumOnlyWhenThereIsOne) {
    TestServices ts;
    App app = ts.app();
    // With no latest spectrum the earlier Reference must survive, so storing is a no-op then and
    // not a way to clear it.
    app.reference = Spectrum{7.0};
    store_reference(app);
    EXPECT_EQ(app.reference, Spectrum{7.0});
    app.latest_spectrum = Spectrum{1.0, 2.0};
    store_reference(app);
    EXPECT_EQ(app.reference, (Spectrum{1.0, 2.0}));
}

TEST(DurationDebugText, UnitFollowsTheSize) {
    // The text uses the largest unit in which the value is at least 1 and drops trailing zeros. 2
    // s and 2,400,000 ns give 2.0024s, while 1,500 ns give 1.5µs. Zero has no such unit and is
    // written in ns.
    const std::pair<rask::Duration, const char*> cases[] = {
        {rask::Duration(0, 12'400'000), "12.4ms"}, {rask::Duration(2, 2'400'000), "2.0024s"},
        {rask::Duration(0, 2'500'000), "2.5ms"},   {rask::Duration(1, 0), "1s"},
        {rask::Duration(0, 250'000), "250µs"},     {rask::Duration(0, 800), "800ns"},
        {rask::Duration(0, 1'500), "1.5µs"},       {rask::Duration(0, 0), "0ns"},
    };
    for (const auto& [d, text] : cases) {
        EXPECT_EQ(duration_debug_text(d), text);
    }
}

}  // namespace
}  // namespace tarmel
