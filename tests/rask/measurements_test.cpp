#include "rask/measurements.h"

#include <gtest/gtest.h>

#include <thread>

#include "instrument_fixture.h"

namespace rask::test {
namespace {

using tarmel::testing::InstrumentSim;
using tarmel::testing::MeasurementSim;
using Frame = std::vector<std::uint16_t>;

Frame frames(std::uint64_t first, std::uint64_t count, std::size_t pixels = 2048) {
    Frame all;
    for (std::uint64_t f = first; f < first + count; ++f) {
        const auto one = MeasurementSim::frame(f, pixels);
        all.insert(all.end(), one.begin(), one.end());
    }
    return all;
}

// ---------------------------------------------------------------- measurement time, exposure

using MeasurementTime = InstrumentTest;

TEST_F(MeasurementTime, FromCachedParametersAndEchoedWhenVerbose) {
    auto m = measurement_time(*dev);
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ(*m, Duration::from_micros(12'500));
    EXPECT_EQ(err.text(), "");
    dev->set_verbose(true);
    ASSERT_TRUE(measurement_time(*dev));
    EXPECT_EQ(err.text(), "Timeout: 12.5ms\n");
    ASSERT_TRUE(sim.wait_until_answered(Millis(10'000)));
    EXPECT_TRUE(sim.transcript().empty()) << "cached parameters must not be asked again";
}

TEST_F(MeasurementTime, AbsurdValuesOverflowWithTheirMessage) {
    dev->cache().tint = Duration(std::uint64_t{1} << 63, 0);
    dev->cache().aver = 4;
    auto m = measurement_time(*dev);
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error().message(), "overflow when multiplying duration by scalar");
}

TEST(MeasurementTimeQuery, AFailedParameterReadIsReturned) {
    InstrumentSim sim;
    sim.remove_param("PARA:AVER");
    auto port = open_serial_port(sim.port_path());
    ASSERT_TRUE(port);
    Spectrometer dev(std::move(*port), false);
    auto m = measurement_time(dev);
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error().message(), "Expected Ascii, got Nak");
    ASSERT_TRUE(sim.wait_for_lines(1, Millis(10'000)));
    EXPECT_EQ(sim.transcript(), std::vector<std::string>{"*PARA:AVER?"});
}

using ExposureRange = InstrumentTest;

TEST_F(ExposureRange, PerSensorClass) {
    struct Case {
        std::int32_t sens;
        std::optional<std::pair<Duration, Duration>> range;
        const char* error;
    };
    const Case cases[] = {
        {100, std::pair{Duration::from_micros(12), Duration::from_secs(65)}, nullptr},
        {110, std::pair{Duration::from_millis(10), Duration::from_secs(65)}, nullptr},
        {120, std::nullopt, "Exposure time range is not known for sensor class (120)."},
        {-1, std::nullopt, "Exposure time range is not known for sensor class (-1)."},
    };
    for (const auto& c : cases) {
        dev->cache().sens = c.sens;
        auto r = exposure_range(*dev);
        if (c.range) {
            ASSERT_TRUE(r) << c.sens;
            EXPECT_EQ(*r, *c.range);
        } else {
            ASSERT_FALSE(r) << c.sens;
            EXPECT_EQ(r.error().message(), c.error);
        }
    }
}

// ---------------------------------------------------------------- single measurement

using MeasDark = InstrumentTest;

TEST_F(MeasDark, ReadsOneFrameAndRestoresTheTimeout) {
    auto s = meas_dark(*dev);
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(*s, frames(0, 1));
    EXPECT_EQ(sim.transcript(), std::vector<std::string>{"*meas:dark "});
    EXPECT_EQ(host_timeout(), 1320u);
    // Nothing of the reply is left over for the next exchange.
    EXPECT_TRUE(dev->port().buffer().empty());
    auto again = meas_dark(*dev);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, frames(1, 1));
}

TEST_F(MeasDark, BlockCountDecidesTheSamples) {
    struct Case {
        std::uint16_t count;
        std::size_t samples;
    };
    for (const Case c : {Case{4096, 2048}, Case{0, 0}, Case{5, 2}, Case{2, 1}}) {
        meas.block_byte_count(c.count);
        auto s = meas_dark(*dev);
        ASSERT_TRUE(s) << c.count << ": " << s.error();
        EXPECT_EQ(s->size(), c.samples) << c.count;
        // An odd last byte is consumed with the block, so the next exchange starts clean.
        EXPECT_TRUE(dev->port().buffer().empty()) << c.count;
        EXPECT_TRUE(dev->p().trsl().set(1)) << c.count;
    }
}

TEST_F(MeasDark, RefusalKeepsTheDefaultTimeout) {
    sim.inject(InstrumentSim::Fault::nak());
    auto s = meas_dark(*dev);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().message(), "Expected Ack, got Nak");
    EXPECT_EQ(host_timeout(), 1320u);
}

// The bell only comes after the instrument has measured for longer than the default time-out:
// the wait must have been raised to the measurement time plus 1.32 s.
TEST(MeasDarkSlow, WaitsForTheMeasurementTimeBeyondTheDefault) {
    InstrumentSim sim;
    MeasurementSim meas(sim, {1.0});
    sim.set_param("PARA:TINT", "200");
    sim.set_param("PARA:AVER", "7");  // (200 + 2.5) x 7 = 1417.5 ms
    auto port = open_serial_port(sim.port_path());
    ASSERT_TRUE(port);
    Spectrometer dev(std::move(*port), false);
    const auto start = Clock::now();
    auto s = meas_dark(dev);
    ASSERT_TRUE(s) << s.error();
    EXPECT_GE(seconds_since(start), 1.4);
    EXPECT_EQ(s->size(), 2048u);
    EXPECT_EQ(dev.port().inner().read_timeout(), 1320u);
}

TEST_F(MeasDark, NoBellTimesOutAndRestoresTheTimeout) {
    sim.inject({InstrumentSim::Fault::Kind::Replace, {0x06}});  // ACK, then nothing
    const auto start = Clock::now();
    auto s = meas_dark(*dev);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().message(), "Operation timed out");
    EXPECT_GE(seconds_since(start), 1.33);  // 12.5 ms + 1320 ms
    EXPECT_EQ(host_timeout(), 1320u);
}

// After a short exposure the BEL and its block can come in the same read as the ACK: the ACK
// counts, and the block is this measurement's spectrum.
TEST_F(MeasDark, AckAndBellInOneReadAreTheMeasurement) {
    const struct {
        const char* name;
        std::uint16_t count;
    } cases[] = {{"frame", 2048}, {"odd count", 5}, {"empty", 0}};
    std::uint64_t frame_index = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto samples = MeasurementSim::frame(frame_index++, c.count / 2 + 1);
        Bytes reply{0x06, 0x07, static_cast<std::uint8_t>(c.count & 0xff),
                    static_cast<std::uint8_t>(c.count >> 8)};
        for (std::size_t i = 0; i < c.count; ++i) {
            const std::uint16_t v = samples[i / 2];
            reply.push_back(static_cast<std::uint8_t>(i % 2 == 0 ? v & 0xff : v >> 8));
        }
        // The whole reply is waiting before the command goes out, so the first read takes the
        // ACK, the BEL and the block together; the simulator itself answers nothing.
        sim.inject(InstrumentSim::Fault::silence());
        sim.send_raw(reply);
        ASSERT_TRUE(input_arrived(*dev, static_cast<std::uint32_t>(reply.size())));
        auto s = meas_dark(*dev);
        ASSERT_TRUE(s) << s.error();
        EXPECT_EQ(*s, Frame(samples.begin(), samples.begin() + c.count / 2));
        EXPECT_EQ(host_timeout(), 1320u);
        EXPECT_TRUE(dev->port().buffer().empty());
    }
    // Nothing of those replies is left for the next measurement.
    auto next = meas_dark(*dev);
    ASSERT_TRUE(next) << next.error();
    EXPECT_EQ(*next, frames(0, 1));
}

// The simulator writes ACK, BEL and the block in one piece at the shortest exposure, in its own
// timing, so the reads split the reply wherever the machine lets them.
class MeasDarkShortestExposure : public InstrumentTest {
  protected:
    MeasDarkShortestExposure() : InstrumentTest(1.0) { sim.set_param("PARA:TINT", "0.012"); }
};

TEST_F(MeasDarkShortestExposure, AckAndBellWrittenTogetherNeverFail) {
    ASSERT_EQ(dev->cache().tint, Duration::from_micros(12));
    constexpr int kMeasurements = 5000;
    meas.ack_bel_together(kMeasurements);
    for (int i = 0; i < kMeasurements; ++i) {
        auto s = meas_dark(*dev);
        ASSERT_TRUE(s) << "measurement " << i << ": " << s.error();
        ASSERT_EQ(*s, MeasurementSim::frame(static_cast<std::uint64_t>(i), 2048))
            << "measurement " << i;
    }
    EXPECT_EQ(host_timeout(), 1320u);
    EXPECT_EQ(sim.transcript().size(), static_cast<std::size_t>(kMeasurements));
}

TEST_F(MeasDark, UnplugInTheFrameFailsWithoutHanging) {
    meas.unplug_in_frame(1000);
    const auto start = Clock::now();
    auto s = meas_dark(*dev);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().kind(), ErrorKind::Disconnected) << s.error();
    // Well short of the 1.33 s a wait for the bell would take, with room for a loaded machine.
    EXPECT_LT(seconds_since(start), 1.25);
    // Later calls keep failing cleanly.
    auto again = meas_dark(*dev);
    EXPECT_FALSE(again);
}

// ---------------------------------------------------------------- burst

using MeasContDark = InstrumentTest;

TEST_F(MeasContDark, ReadsAllFramesInOrder) {
    auto s = meas_cont_dark(*dev, Duration(0, 12'400'000), 10);
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(*s, frames(0, 10));
    EXPECT_EQ(sim.transcript(), std::vector<std::string>{"*meas:cont:dark 12.400 10"});
    EXPECT_EQ(host_timeout(), 1320u);
    EXPECT_TRUE(dev->port().buffer().empty());
}

TEST_F(MeasContDark, ZeroFramesSendsTheCommandAndReadsNothing) {
    auto s = meas_cont_dark(*dev, Duration::from_millis(5), 0);
    ASSERT_TRUE(s) << s.error();
    EXPECT_TRUE(s->empty());
    EXPECT_EQ(sim.transcript(), std::vector<std::string>{"*meas:cont:dark 5.000 0"});
}

TEST_F(MeasContDark, ShortBurstTimesOutAndRestoresTheTimeout) {
    std::vector<std::uint8_t> ack_and_one_frame{0x06};
    for (std::uint16_t v : MeasurementSim::frame(0, 2048)) {
        ack_and_one_frame.push_back(static_cast<std::uint8_t>(v & 0xff));
        ack_and_one_frame.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    sim.inject({InstrumentSim::Fault::Kind::Replace, ack_and_one_frame});
    const auto start = Clock::now();
    auto s = meas_cont_dark(*dev, Duration::from_millis(1), 2);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().message(), "Operation timed out");
    // The per-frame wait is max(12.5 ms + 1320 ms, 1 ms) + 1320 ms.
    EXPECT_GE(seconds_since(start), 2.65);
    EXPECT_EQ(host_timeout(), 1320u);
}

TEST_F(MeasContDark, UnplugMidBurstFailsWithoutHanging) {
    meas.unplug_in_frame(4096 * 3 + 17);
    const auto start = Clock::now();
    auto s = meas_cont_dark(*dev, Duration::from_millis(1), 5);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().kind(), ErrorKind::Disconnected) << s.error();
    // A read that waited for the next frame would take 2.65 s.
    EXPECT_LT(seconds_since(start), 2.0);
}

// ---------------------------------------------------------------- triggered capture

using CaptureTrigged = InstrumentTest;

// Far beyond what a passing test needs; it only keeps a lost trigger from stalling the suite.
constexpr Duration kSafetyLimit = Duration::from_secs(20);

// Sends `count` triggers, each once the instrument's previous answer is out in full. A trigger
// written ahead of the ACK of PARA:FUNC would reach the host while it still awaits that ACK and
// be passed over as a notice; one written ahead of a frame's length header would count as a
// missed frame. Behind those answers on the line it is seen whenever the host gets to it, so
// no guess about the host's speed is needed.
std::thread trigger_thread(InstrumentSim& sim, MeasurementSim& meas, int count,
                           std::function<void(int)> before_each = {}) {
    return std::thread([&sim, &meas, count, before_each] {
        // The trigger switch-on and PARA:FUNC.
        std::size_t answered = 2;
        if (!sim.wait_for_answers(answered, Millis(10'000)) || !meas.trigger_mode()) {
            return;
        }
        for (int i = 0; i < count; ++i) {
            if (before_each) {
                before_each(i);
            }
            meas.trigger();
            // The fetch line of this trigger.
            ++answered;
            if (!sim.wait_for_answers(answered, Millis(10'000))) {
                return;
            }
        }
    });
}

TEST_F(CaptureTrigged, NeedsALimitAndSendsNothingWithout) {
    auto r = capture_trigged(*dev, std::nullopt, std::nullopt);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(),
              "capture_trigged() must be limited by time or count, in order to ever return.");
    // A line the host wrote is in the transcript once the simulator has answered all it got.
    ASSERT_TRUE(sim.wait_until_answered(Millis(10'000)));
    EXPECT_TRUE(sim.transcript().empty());
}

TEST_F(CaptureTrigged, CountLimitZeroSwitchesTheTriggerOnAndOff) {
    auto r = capture_trigged(*dev, std::nullopt, 0);
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(r->frames.empty());
    EXPECT_EQ(r->missed, 0u);
    EXPECT_EQ(sim.transcript(),
              (std::vector<std::string>{"*PARA:TRIG 1", "*PARA:FUNC 1", "*PARA:TRIG 0"}));
    EXPECT_EQ(dev->cache().trig, 1u) << "switching off does not touch the cache";
    EXPECT_EQ(dev->cache().func, 1u);
    EXPECT_EQ(host_timeout(), 1320u);
    EXPECT_EQ(sim.param("PARA:TRIG"), "0");
}

TEST_F(CaptureTrigged, CollectsCountedFramesWithArrivalTimes) {
    const auto start = Clock::now();
    auto triggers = trigger_thread(sim, meas, 3);
    auto r = capture_trigged(*dev, kSafetyLimit, 3);
    triggers.join();
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->frames.size(), 3u);
    EXPECT_EQ(r->missed, 0u);
    auto previous = start;
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(r->frames[i].samples, MeasurementSim::frame(i, 2048)) << i;
        EXPECT_GE(r->frames[i].arrival, previous) << i;
        previous = r->frames[i].arrival;
    }
    EXPECT_EQ(sim.transcript(),
              (std::vector<std::string>{"*PARA:TRIG 1", "*PARA:FUNC 1", "*fetch:light ",
                                        "*fetch:light ", "*fetch:light ", "*PARA:TRIG 0"}));
    EXPECT_EQ(err.text(), "");
}

TEST_F(CaptureTrigged, ExtraEnqsCountAsMissedFramesAndAreEchoed) {
    meas.enqs_before_header(2);
    auto triggers = trigger_thread(sim, meas, 2);
    auto r = capture_trigged(*dev, kSafetyLimit, 2);
    triggers.join();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->frames.size(), 2u);
    EXPECT_EQ(r->missed, 2u);
    // Each skipped ENQ prints the bytes still buffered, the ENQ first.
    const std::string text = out.text();
    ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
    EXPECT_EQ(text.rfind("[5, 5, 0, 16", 0), 0u) << text;
    EXPECT_NE(text.find("\n[5, 0, 16"), std::string::npos) << text;
}

TEST_F(CaptureTrigged, StrayByteIsReportedAndTheCaptureGoesOn) {
    auto triggers =
        trigger_thread(sim, meas, 1, [&](int) { sim.send_raw(std::vector<std::uint8_t>{0x41}); });
    auto r = capture_trigged(*dev, kSafetyLimit, 1);
    triggers.join();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->frames.size(), 1u);
    EXPECT_EQ(err.text(), "<41>");
}

TEST_F(CaptureTrigged, WrongLengthHeaderFailsAndStillSwitchesOff) {
    meas.length_header(4094);
    auto triggers = trigger_thread(sim, meas, 1);
    auto r = capture_trigged(*dev, kSafetyLimit, 5);
    triggers.join();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(),
              "fetch_frame(): The allocated space (4096) is different from the length header "
              "(4094).");
    EXPECT_EQ(last_line(4), "*PARA:TRIG 0");
    EXPECT_EQ(host_timeout(), 1320u);
    EXPECT_TRUE(dev->port().buffer().empty()) << "the frame's bytes were cleared away";
}

// With a short time limit every read waits only that long, so the capture ends soon after it;
// with no trigger at all it reports the silence with "-" when verbose.
TEST_F(CaptureTrigged, TimeLimitShortensTheReadsAndEndsTheCapture) {
    dev->set_verbose(true);
    const auto start = Clock::now();
    std::optional<double> switched_off_after;
    std::thread watch([&] {
        if (sim.wait_for_lines(3, Millis(10'000))) {
            switched_off_after = seconds_since(start);
        }
    });
    auto r = capture_trigged(*dev, Duration::from_millis(300), std::nullopt);
    watch.join();
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(r->frames.empty());
    ASSERT_TRUE(switched_off_after);
    EXPECT_GE(*switched_off_after, 0.3);
    // A read of the default 1.32 s would end it no sooner than that.
    EXPECT_LT(*switched_off_after, 1.3);
    EXPECT_EQ(out.text().substr(0, 1), "-");
    EXPECT_EQ(sim.transcript().back(), "*PARA:TRIG 0");
}

TEST_F(CaptureTrigged, TimeLimitBeyondTheClockFailsAfterSwitchingOff) {
    auto r = capture_trigged(*dev, Duration(std::uint64_t{1} << 63, 0), std::nullopt);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "overflow when adding duration to instant");
    EXPECT_EQ(sim.transcript(),
              (std::vector<std::string>{"*PARA:TRIG 1", "*PARA:FUNC 1", "*PARA:TRIG 0"}));
    EXPECT_EQ(host_timeout(), 1320u);
}

TEST_F(CaptureTrigged, NoAckForTheTriggerStillSwitchesItOff) {
    sim.inject(InstrumentSim::Fault::nak());
    auto r = capture_trigged(*dev, std::nullopt, 1);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "Expected Ack, got Nak");
    EXPECT_EQ(sim.transcript(), (std::vector<std::string>{"*PARA:TRIG 1", "*PARA:TRIG 0"}));
    EXPECT_EQ(dev->cache().trig, 0u) << "an unacknowledged switch-on is not cached";
}

TEST_F(CaptureTrigged, UnplugDuringAFetchFailsWithoutHanging) {
    meas.unplug_in_frame(100);
    auto triggers = trigger_thread(sim, meas, 1);
    const auto start = Clock::now();
    auto r = capture_trigged(*dev, kSafetyLimit, 3);
    triggers.join();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), ErrorKind::Disconnected) << r.error();
    EXPECT_LT(seconds_since(start), 2.0);
}

}  // namespace
}  // namespace rask::test

namespace rask::test {
namespace {

// The application resets the instrument when it connects; the simulator must answer like one.
TEST_F(InstrumentTest, SimulatorResetRestoresPowerOnParameters) {
    ASSERT_TRUE(dev->p().aver().set(10));
    ASSERT_TRUE(dev->p().func().set(1));
    EXPECT_EQ(sim.param("PARA:AVER"), "10");
    ASSERT_TRUE(dev->command_no_ack("RST", ""));
    ASSERT_TRUE(dev->expect_header(ReplyHeader::ack()));
    EXPECT_EQ(sim.param("PARA:AVER"), "1");
    EXPECT_EQ(sim.param("PARA:FUNC"), "2");
    EXPECT_EQ(sim.transcript().back(), "*RST ");
}

}  // namespace
}  // namespace rask::test
