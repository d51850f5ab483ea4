#include "rask/discovery.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>

#include "instrument_fixture.h"
#include "quick_drain.h"
#include "rask/calibration.h"

namespace rask::test {
namespace {

using tarmel::testing::InstrumentSim;
using tarmel::testing::MeasurementSim;
using Lines = std::vector<std::string>;

// What a prepared and fully read instrument has received, in order.
Lines opening_lines() {
    Lines lines = {"", "*PARA:TRIG 0", "*PARA:TRSL 1"};
    for (const char* name :
         {"TINT", "PIXRAN", "PIXBIN", "PIXEL", "ROWCOUNT", "ROWRAN", "DIRECT", "AVER",   "OVSAMP",
          "OFFS", "GAIN",   "PDAG",   "ADCV",  "ADCR",     "TRIG",   "FUNC",   "FAST",   "PRESC",
          "FIT0", "FIT1",   "FIT2",   "FIT3",  "FIT4",     "SERN",   "SPNUM",  "DEVNUM", "SENS"}) {
        lines.push_back(std::string("*PARA:") + name + "?");
    }
    return lines;
}

// The port can be opened again, so whoever had it has closed it.
bool port_is_free(const std::string& path) {
    return open_serial_port(path).has_value();
}

TEST(Open, FirstMatchingPortIsPreparedAndFullyRead) {
    InstrumentSim instrument;
    // Ports that must be passed over lead nowhere: trying one would fail the opening. (A live
    // simulator would not do here, as pseudo-terminal names are shared by every process on the
    // machine and another test may still knock at a name it used before.)
    FixedPortLister lister({PortInfo::usb_port("/dev/tarmel-absent-product", 0x0C6C, 0x0CDD),
                            PortInfo::usb_port("/dev/tarmel-absent-vendor", 0x0C6D, 0x0CDC),
                            PortInfo::other_port("/dev/tarmel-absent-other"),
                            PortInfo::usb_port(instrument.port_path())});
    auto dev = open(lister, std::nullopt, std::nullopt, false);
    ASSERT_TRUE(dev) << dev.error();
    EXPECT_EQ(instrument.transcript(), opening_lines());
    const auto& c = dev->cache();
    EXPECT_EQ(c.trsl, 1u);
    EXPECT_EQ(c.devnum, "SIMULATOR");
    EXPECT_EQ(c.sens, 100);
    EXPECT_EQ(c.pixran, (U16Pair{0, 2047}));
    EXPECT_EQ(dev->port().inner().read_timeout(), 1320u);
    EXPECT_EQ(instrument.param("PARA:TRSL"), "1");
    // The caller learns which port holds the instrument.
    EXPECT_EQ(dev->port_name(), instrument.port_path());
}

TEST(Open, RowSetUpOnlyForSensorClass110) {
    for (int sensor_class : {100, 110}) {
        InstrumentSim instrument;
        MeasurementSim::use_sensor_class(instrument, sensor_class);
        FixedPortLister lister({PortInfo::usb_port(instrument.port_path())});
        auto dev = open(lister, std::nullopt, std::nullopt, false);
        ASSERT_TRUE(dev) << sensor_class << ": " << dev.error();
        Lines expected = opening_lines();
        if (sensor_class == 110) {
            expected.push_back("*PARA:ROWCOUNT 64");
            expected.push_back("*PARA:ROWRAN 0 63");
            EXPECT_EQ(dev->cache().rowcount, 64u);
            EXPECT_EQ(dev->cache().rowran, (U16Pair{0, 63}));
        }
        EXPECT_EQ(instrument.transcript(), expected) << sensor_class;
    }
}

TEST(Open, FailedRowSetUpClosesThePort) {
    InstrumentSim instrument;
    MeasurementSim::use_sensor_class(instrument, 110);
    FixedPortLister lister({PortInfo::usb_port(instrument.port_path())});
    // The CR, the trigger switch, TRSL and the 27 queries go through; ROWCOUNT is refused.
    for (int i = 0; i < 30; ++i) {
        instrument.inject(InstrumentSim::Fault::garbage({}));
    }
    instrument.inject(InstrumentSim::Fault::nak());
    auto dev = open(lister, std::nullopt, std::nullopt, false);
    ASSERT_FALSE(dev);
    EXPECT_EQ(dev.error().message(), "Expected Ack, got Nak");
    EXPECT_TRUE(port_is_free(instrument.port_path()));
}

// Only the first matching port is tried, even when its instrument does not answer.
TEST(Open, FirstMatchingPortIsTheOnlyOneTried) {
    InstrumentSim silent;
    InstrumentSim second;
    for (int i = 0; i < 3; ++i) {
        silent.inject(InstrumentSim::Fault::silence());
    }
    FixedPortLister lister(
        {PortInfo::usb_port(silent.port_path()), PortInfo::usb_port(second.port_path())});
    auto dev = open(lister, std::nullopt, std::nullopt, false);
    ASSERT_FALSE(dev);
    EXPECT_EQ(dev.error().message(), "Operation timed out");
    ASSERT_TRUE(second.wait_until_answered(Millis(10'000)));
    EXPECT_TRUE(second.transcript().empty());
    EXPECT_TRUE(port_is_free(silent.port_path()));
}

TEST(Open, ListingProblemsAreReported) {
    FixedPortLister failing;
    failing.fail_with("Permission denied");
    auto listed = open(failing, std::nullopt, std::nullopt, false);
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error().message(), "No `available_ports()`");
    EXPECT_EQ(listed.error().context_lines(), std::vector<std::string>{"Permission denied"});
    EXPECT_EQ(listed.error().kind(), ErrorKind::Other);
    auto by_name = open(failing, std::nullopt, std::string("ABC"), false);
    ASSERT_FALSE(by_name);
    EXPECT_EQ(by_name.error().message(), "No `available_ports()`");

    FixedPortLister none({PortInfo::usb_port("/dev/null-0", 0x0C6C, 0x0CDD),
                          PortInfo::other_port("/dev/ttyS0", PortType::Pci)});
    auto unmatched = open(none, std::nullopt, std::nullopt, false);
    ASSERT_FALSE(unmatched);
    EXPECT_EQ(unmatched.error().message(), "No ports of appropriate VID/PID");
    // Nothing plugged in is told apart from a failure without comparing texts.
    EXPECT_EQ(unmatched.error().kind(), ErrorKind::NotFound);
    auto unnamed = open(none, std::nullopt, std::string("ABC"), false);
    ASSERT_FALSE(unnamed);
    EXPECT_EQ(unnamed.error().message(), "Device name not found among appropriate ports.");
}

// A busy port and an instrument of another name are passed over; the name matches without
// regard to ASCII letter case.
TEST(Open, ByDeviceNameSkipsBusyAndOtherNames) {
    InstrumentSim busy;
    InstrumentSim other;
    InstrumentSim wanted;
    busy.set_param("PARA:DEVNUM", "ABC");
    other.set_param("PARA:DEVNUM", "ABCD");
    wanted.set_param("PARA:DEVNUM", "abc");
    auto holder = open_serial_port(busy.port_path());
    ASSERT_TRUE(holder);
    FixedPortLister lister({PortInfo::usb_port(busy.port_path()),
                            PortInfo::usb_port(other.port_path()),
                            PortInfo::usb_port(wanted.port_path())});
    auto dev = open(lister, std::nullopt, std::string("ABC"), false);
    ASSERT_TRUE(dev) << dev.error();
    EXPECT_EQ(dev->cache().devnum, "abc");
    ASSERT_TRUE(busy.wait_until_answered(Millis(10'000)));
    EXPECT_TRUE(busy.transcript().empty());
    // The other instrument was asked its name, then let go.
    EXPECT_EQ(other.transcript(), (Lines{"", "*PARA:TRIG 0", "*PARA:TRSL 1", "*PARA:DEVNUM?"}));
    EXPECT_TRUE(port_is_free(other.port_path()));
    // The name was already known, so opening asked for the other 26 parameters only.
    const auto t = wanted.transcript();
    EXPECT_EQ(std::count(t.begin(), t.end(), "*PARA:DEVNUM?"), 1);
    EXPECT_EQ(t.size(), opening_lines().size());
}

TEST(Open, ByDeviceNameNotFound) {
    InstrumentSim shorter;
    InstrumentSim mute;
    shorter.set_param("PARA:DEVNUM", "AB");
    mute.remove_param("PARA:DEVNUM");
    FixedPortLister lister(
        {PortInfo::usb_port(shorter.port_path()), PortInfo::usb_port(mute.port_path())});
    auto dev = open(lister, std::nullopt, std::string("ABC"), false);
    ASSERT_FALSE(dev);
    EXPECT_EQ(dev.error().message(), "Device name not found among appropriate ports.");
    EXPECT_TRUE(port_is_free(shorter.port_path()));
    EXPECT_TRUE(port_is_free(mute.port_path()));
}

TEST(Open, GivenPortNeedsNoListAndNoUsbIds) {
    InstrumentSim instrument;
    FixedPortLister failing;
    failing.fail_with("must not be asked");
    auto dev = open(failing, instrument.port_path(), std::nullopt, false);
    ASSERT_TRUE(dev) << dev.error();
    EXPECT_EQ(instrument.transcript(), opening_lines());

    auto missing = open(failing, std::string("/dev/does-not-exist-tarmel"), std::nullopt, false);
    ASSERT_FALSE(missing);
    EXPECT_FALSE(missing.error().message().empty());
}

TEST(Open, GivenPortAndDeviceName) {
    InstrumentSim instrument;
    instrument.set_param("PARA:DEVNUM", "Spectro 7");
    FixedPortLister lister;
    auto wrong = open(lister, instrument.port_path(), std::string("Spectro 8"), false);
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().message(), "Device name not found on given port");
    EXPECT_TRUE(port_is_free(instrument.port_path()));

    instrument.remove_param("PARA:DEVNUM");
    auto unanswered = open(lister, instrument.port_path(), std::string("Spectro 7"), false);
    ASSERT_FALSE(unanswered);
    EXPECT_EQ(unanswered.error().message(), "Expected Ascii, got Nak");
    EXPECT_TRUE(port_is_free(instrument.port_path()));

    instrument.set_param("PARA:DEVNUM", "Spectro 7");
    auto right = open(lister, instrument.port_path(), std::string("SPECTRO 7"), false);
    ASSERT_TRUE(right) << right.error();
}

// Points a standard stream's descriptor at a temporary file while it lives.
class RedirectedFd {
  public:
    RedirectedFd(std::FILE* stream) : stream_(stream), fd_(::fileno(stream)) {
        std::fflush(stream_);
        saved_ = ::dup(fd_);
        ::dup2(::fileno(file_.get()), fd_);
    }
    ~RedirectedFd() { restore(); }
    std::string text() {
        restore();
        return file_.text();
    }

  private:
    void restore() {
        if (saved_ >= 0) {
            std::fflush(stream_);
            ::dup2(saved_, fd_);
            ::close(saved_);
            saved_ = -1;
        }
    }
    CapturedFile file_;
    std::FILE* stream_;
    int fd_;
    int saved_ = -1;
};

TEST(OpenPort, VerboseEchoesThePreparation) {
    InstrumentSim instrument;
    RedirectedFd err(stderr);
    RedirectedFd out(stdout);
    auto dev = open_port(instrument.port_path(), true);
    const std::string err_text = err.text();
    const std::string out_text = out.text();
    ASSERT_TRUE(dev) << dev.error();
    EXPECT_EQ(err_text, "send: \r\nsend: *PARA:TRIG 0\r\nsend: *PARA:TRSL 1\r\n");
    // The answers to the CR and the trigger switch (NAK, ACK) are drained, then a pass drains
    // nothing and ends the clearing.
    EXPECT_NE(out_text.find("  Drained      0\n"), std::string::npos) << out_text;
    EXPECT_EQ(out_text.rfind("  Cleared ", 0), 0u) << out_text;
    EXPECT_EQ(dev->cache().trsl, 1u);
    EXPECT_FALSE(dev->cache().devnum.has_value());
    EXPECT_EQ(instrument.param("PARA:TRIG"), "0");
}

// A slow instrument answers the preparation's first lines late. The clearing waits a whole read
// time-out for a last byte, so the late answer is cleared instead of passing for the ACK of
// PARA:TRSL and leaving that ACK to confuse the next exchange.
TEST(OpenPort, ClearingWaitsAReadTimeoutForLateAnswers) {
    const tarmel::testing::RealOpeningDrain instruments_own_wait;
    InstrumentSim instrument;
    instrument.on_command("PARA:TRIG", [](InstrumentSim::Reply& reply, std::string_view) {
        // The slowness is the point: no simulator wait stands in for it.
        std::this_thread::sleep_for(Millis(400));
        reply.ack();
    });
    const auto start = Clock::now();
    auto dev = open_port(instrument.port_path(), false);
    const double took = seconds_since(start);
    ASSERT_TRUE(dev) << dev.error();
    // The late ACK, then one read time-out without a byte.
    EXPECT_GE(took, 0.4 + 1.32 - 0.01);
    EXPECT_EQ(dev->port().inner().read_timeout(), 1320u);
    auto name = dev->p().id_device().get_cached();
    ASSERT_TRUE(name) << name.error();
    EXPECT_EQ(*name, "SIMULATOR");
}

// The tests' short clearing ends once the simulator on the port being opened has answered every
// line it was sent, however long its thread is held off. A clearing that ended on a short
// silence instead would leave the late NAK to the opening's empty line to pass for the answer to
// PARA:TRSL. The other simulator has nothing to answer, so a clearing that listened to it would
// end too soon as well.
TEST(OpenPort, TestsClearingWaitsForTheSimulatorOnThatPort) {
    for (const bool late_one_first : {true, false}) {
        SCOPED_TRACE(late_one_first ? "late simulator made first" : "late simulator made last");
        InstrumentSim first;
        InstrumentSim second;
        InstrumentSim& late = late_one_first ? first : second;
        late.inject(InstrumentSim::Fault::late(Millis(250)));
        const auto start = Clock::now();
        auto dev = open_port(late.port_path(), false);
        const double took = seconds_since(start);
        ASSERT_TRUE(dev) << dev.error();
        // A clearing that found no simulator on the port would wait the full 1.32 s after the
        // late answer, so any opening shorter than that ended on this simulator's signal.
        EXPECT_LT(took, 1.32);
        EXPECT_EQ(late.transcript(), (Lines{"", "*PARA:TRIG 0", "*PARA:TRSL 1"}));
        auto name = dev->p().id_device().get_cached();
        ASSERT_TRUE(name) << name.error();
        EXPECT_EQ(*name, "SIMULATOR");
        EXPECT_TRUE((late_one_first ? second : first).transcript().empty());
    }
}

// ---------------------------------------------------------------- wavelengths

using Wavelengths = InstrumentTest;

TEST_F(Wavelengths, FromTheCachedCalibrationWithoutAnyExchange) {
    dev->cache().fit0 = 100;
    dev->cache().fit1 = 0.5;
    dev->cache().fit2 = dev->cache().fit3 = dev->cache().fit4 = 0;
    auto w = wavelengths(*dev);
    ASSERT_TRUE(w) << w.error();
    ASSERT_EQ(w->size(), 2048u);
    for (std::size_t i = 0; i < w->size(); ++i) {
        ASSERT_EQ((*w)[i], 100.0 + 0.5 * static_cast<double>(i));
    }
    // A line the host wrote is in the transcript once the simulator has answered all it got.
    ASSERT_TRUE(sim.wait_until_answered(Millis(10'000)));
    EXPECT_TRUE(sim.transcript().empty());
}

TEST_F(Wavelengths, APixelCountNoFrameCanHoldIsAnErrorNotAnAllocation) {
    for (std::uint32_t pixels : {kMaxPixelsPerFrame + 1, 4294967295u}) {
        dev->cache().pixel = pixels;
        auto w = wavelengths(*dev);
        ASSERT_FALSE(w);
        EXPECT_EQ(w.error().message(), fmt::format("The device reports {} pixels, more than one "
                                                   "frame can hold.",
                                                   pixels));
    }
    dev->cache().pixel = kMaxPixelsPerFrame;
    auto largest = wavelengths(*dev);
    ASSERT_TRUE(largest) << largest.error();
    EXPECT_EQ(largest->size(), kMaxPixelsPerFrame);
}

TEST(CheckPixelCount, OnlyCountsAFrameCanCarryAndTheProgramCanShow) {
    struct Case {
        std::uint32_t pixels;
        const char* error;  // null: usable
    };
    const Case cases[] = {
        {0, "The device reports no pixels (PARA:PIXEL 0)."},
        {1, nullptr},
        {2048, nullptr},
        {kMaxPixelsPerFrame, nullptr},
        {kMaxPixelsPerFrame + 1, "The device reports 32768 pixels, more than one frame can hold."},
        {4294967295u, "The device reports 4294967295 pixels, more than one frame can hold."},
    };
    for (const Case& c : cases) {
        auto r = check_pixel_count(c.pixels);
        if (c.error == nullptr) {
            EXPECT_TRUE(r) << c.pixels << ": " << r.error();
        } else {
            ASSERT_FALSE(r) << c.pixels;
            EXPECT_EQ(r.error().message(), c.error);
        }
    }
}

TEST(WavelengthsQuery, AsksInOrderAndStopsAtTheFirstError) {
    InstrumentSim sim;
    MeasurementSim::use_uncalibrated(sim);
    sim.remove_param("PARA:FIT2");
    auto port = open_serial_port(sim.port_path());
    ASSERT_TRUE(port);
    Spectrometer dev(std::move(*port), false);
    auto w = wavelengths(dev);
    ASSERT_FALSE(w);
    EXPECT_EQ(w.error().message(), "Expected Ascii, got Nak");
    EXPECT_EQ(sim.transcript(), (Lines{"*PARA:PIXRAN?", "*PARA:PIXEL?", "*PARA:PIXBIN?",
                                       "*PARA:FIT4?", "*PARA:FIT3?", "*PARA:FIT2?"}));
    EXPECT_FALSE(dev.cache().fit1.has_value());

    sim.set_param("PARA:FIT2", "0");
    auto again = wavelengths(dev);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(again->at(10), 105.0);
}

}  // namespace
}  // namespace rask::test
