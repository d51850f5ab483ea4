// Typed parameter access and its cache, against the simulator over a pseudo-terminal.
#include "rask/parameters.h"

#include <gtest/gtest.h>

#include "link_fixture.h"

namespace rask::test {
namespace {

using Fault = tarmel::testing::InstrumentSim::Fault;
using Lines = std::vector<std::string>;

// The order matters as well as the names: tests compare whole transcripts against this list, match
// the accessors to it by position and cut it off by index. Inserting or moving an entry shifts the
// cut in ReadAllStopsAtTheFirstError and, for an insertion, the count in
// ReadAllSkipsWhatIsAlreadyCached.
const std::vector<std::string> kReadAllOrder = {
    "PARA:TINT",   "PARA:PIXRAN", "PARA:PIXBIN", "PARA:PIXEL", "PARA:ROWCOUNT", "PARA:ROWRAN",
    "PARA:DIRECT", "PARA:AVER",   "PARA:OVSAMP", "PARA:OFFS",  "PARA:GAIN",     "PARA:PDAG",
    "PARA:ADCV",   "PARA:ADCR",   "PARA:TRIG",   "PARA:TRSL",  "PARA:FUNC",     "PARA:FAST",
    "PARA:PRESC",  "PARA:FIT0",   "PARA:FIT1",   "PARA:FIT2",  "PARA:FIT3",     "PARA:FIT4",
    "PARA:SERN",   "PARA:SPNUM",  "PARA:DEVNUM", "PARA:SENS"};

// Turns wire names into the query lines the simulator records, without a line ending: "PARA:AVER"
// becomes "*PARA:AVER?".
Lines queries_of(const std::vector<std::string>& names) {
    Lines out;
    for (const auto& n : names) {
        out.push_back("*" + n + "?");
    }
    return out;
}

using ParametersTest = LinkTest;

TEST_F(ParametersTest, ReadAllQueriesEveryParameterInOrderAndFillsTheCache) {
    // The number is read as milliseconds and the unit text behind it is tolerated, so the cache
    // gets 12,500,000 ns.
    sim.set_param("PARA:TINT", "12.5 ms");
    // A pair takes the first two numbers; the trailing 9 is dropped and {0, 63} is cached.
    sim.set_param("PARA:ROWRAN", "0 63 9");
    sim.set_param("PARA:OFFS", "-12");
    sim.set_param("PARA:GAIN", "2.5");
    sim.set_param("PARA:DEVNUM", "ABC 12");
    sim.set_param("PARA:FIT1", "1e-3");
    sim.set_param("PARA:SENS", "110");
    ASSERT_TRUE(read_all(*dev));
    EXPECT_EQ(sim.transcript(), queries_of(kReadAllOrder));

    // Parameters not set above are expected at the simulator's own starting values, so changing a
    // default there means changing these lines too.
    const auto& c = dev->cache();
    EXPECT_EQ(c.tint, Duration(0, 12'500'000));
    EXPECT_EQ(c.pixran, (U16Pair{0, 2047}));
    EXPECT_EQ(c.pixbin, 1u);
    EXPECT_EQ(c.pixel, 2048u);
    EXPECT_EQ(c.rowcount, 1u);
    EXPECT_EQ(c.rowran, (U16Pair{0, 63}));
    EXPECT_EQ(c.direct, 1u);
    EXPECT_EQ(c.aver, 1u);
    EXPECT_EQ(c.ovsamp, 1u);
    EXPECT_EQ(c.offs, -12);
    EXPECT_EQ(c.gain, 2.5);
    EXPECT_EQ(c.pdag, 0u);
    EXPECT_EQ(c.adcv, 2500u);
    EXPECT_EQ(c.adcr, 16u);
    EXPECT_EQ(c.trig, 0u);
    EXPECT_EQ(c.trsl, 0u);
    EXPECT_EQ(c.func, 2u);
    EXPECT_EQ(c.fast, 0u);
    EXPECT_EQ(c.presc, 0);
    EXPECT_EQ(c.fit0, 1.5);
    EXPECT_EQ(c.fit1, 0.001);
    EXPECT_EQ(c.fit2, 0.0);
    EXPECT_EQ(c.fit3, 0.0);
    EXPECT_EQ(c.fit4, 0.0);
    EXPECT_EQ(c.sern, "SIM0001");
    EXPECT_EQ(c.spnum, "SP-42");
    EXPECT_EQ(c.devnum, "ABC 12");
    EXPECT_EQ(c.sens, 110);

    // Everything is cached now: a second pass and the getters ask nothing.
    sim.clear_transcript();
    ASSERT_TRUE(read_all(*dev));
    EXPECT_EQ(dev->p().id_device().get_cached().value(), "ABC 12");
    EXPECT_EQ(dev->p().tint().get_cached().value(), Duration(0, 12'500'000));
    // An empty transcript proves nothing while a line may still be on its way, so the simulator
    // first has to catch up with all it was sent.
    ASSERT_TRUE(sim.wait_until_answered(Millis(10'000)));
    EXPECT_TRUE(sim.transcript().empty());
}

TEST_F(ParametersTest, ReadAllSkipsWhatIsAlreadyCached) {
    // An acknowledged set fills the cache slot, which is what makes read_all pass this parameter
    // over.
    ASSERT_TRUE(dev->p().trsl().set(1));
    // Removes the line of the set itself, leaving only the queries of read_all to compare.
    sim.clear_transcript();
    ASSERT_TRUE(read_all(*dev));
    auto expected = kReadAllOrder;
    std::erase(expected, "PARA:TRSL");
    EXPECT_EQ(sim.transcript(), queries_of(expected));
    // The list has 28 names and one was erased. The fixed number also catches an erase that
    // matched nothing.
    EXPECT_EQ(sim.transcript().size(), 27u);
    EXPECT_EQ(dev->cache().trsl, 1u);
}

TEST_F(ParametersTest, ReadAllStopsAtTheFirstError) {
    // The comma is not a digit, so the integer parser refuses the reply although the exchange
    // itself went well.
    sim.set_param("PARA:OVSAMP", "1,5");
    auto r = read_all(*dev);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "invalid digit found in string");
    // PARA:OVSAMP is the ninth name, so the nine expected queries end with the failing one and
    // PARA:OFFS is never asked.
    const std::vector<std::string> asked(kReadAllOrder.begin(), kReadAllOrder.begin() + 9);
    EXPECT_EQ(sim.transcript(), queries_of(asked));
    // What was read before the error stays cached; the failing parameter and the one after it stay
    // empty.
    EXPECT_TRUE(dev->cache().aver.has_value());
    EXPECT_FALSE(dev->cache().ovsamp.has_value());
    EXPECT_FALSE(dev->cache().offs.has_value());
}

TEST_F(ParametersTest, AccessorsNameTheirWireParameters) {
    auto p = dev->p();
    // Listed in the order of kReadAllOrder, since the comparison goes by position. id_device() is
    // the accessor whose name differs from its wire name, PARA:DEVNUM.
    const std::vector<std::string_view> names = {
        p.tint().wire_name(),   p.pixran().wire_name(),   p.pixbin().wire_name(),
        p.pixel().wire_name(),  p.rowcount().wire_name(), p.rowran().wire_name(),
        p.direct().wire_name(), p.aver().wire_name(),     p.ovsamp().wire_name(),
        p.offs().wire_name(),   p.gain().wire_name(),     p.pdag().wire_name(),
        p.adcv().wire_name(),   p.adcr().wire_name(),     p.trig().wire_name(),
        p.trsl().wire_name(),   p.func().wire_name(),     p.fast().wire_name(),
        p.presc().wire_name(),  p.fit0().wire_name(),     p.fit1().wire_name(),
        p.fit2().wire_name(),   p.fit3().wire_name(),     p.fit4().wire_name(),
        p.sern().wire_name(),   p.spnum().wire_name(),    p.id_device().wire_name(),
        p.sens().wire_name()};
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()), kReadAllOrder);
}

TEST_F(ParametersTest, GetCachedAsksOnceAndKeepsFailuresOutOfTheCache) {
    EXPECT_EQ(dev->p().aver().get_cached().value(), 1u);
    EXPECT_EQ(dev->p().aver().get_cached().value(), 1u);
    EXPECT_EQ(sim.transcript(), Lines{"*PARA:AVER?"});

    const struct {
        const char* reply;
        std::string error;
    } bad_gains[] = {
        {"1,5", "invalid float literal"},
        {"", "cannot parse float from empty string"},
    };
    // A reply that does not parse must leave the slot empty, or the next call would return a
    // cached value instead of asking again.
    for (const auto& c : bad_gains) {
        sim.set_param("PARA:GAIN", c.reply);
        auto g = dev->p().gain().get_cached();
        ASSERT_FALSE(g);
        EXPECT_EQ(g.error().message(), c.error);
        EXPECT_FALSE(dev->cache().gain.has_value());
    }
    sim.set_param("PARA:GAIN", "1.25");
    EXPECT_EQ(dev->p().gain().get_cached().value(), 1.25);
    // One query for PARA:AVER, two for the bad gains and one for the good gain make four.
    EXPECT_EQ(sim.transcript().size(), 4u);  // every failure was asked again

    // The text is a valid number, but a Duration cannot be negative, so it fails in the conversion
    // and not in the parsing.
    sim.set_param("PARA:TINT", "-5");
    auto t = dev->p().tint().get_cached();
    ASSERT_FALSE(t);
    EXPECT_EQ(t.error().message(), "cannot convert float seconds to Duration: value is negative");

    // With no reply at all, the call ends through the fixture's short read time-out.
    sim.inject(Fault::silence());
    auto s = dev->p().sens().get_cached();
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().message(), "Operation timed out");
    EXPECT_FALSE(dev->cache().sens.has_value());
}

TEST_F(ParametersTest, SetSendsTheValueTextAndCachesOnAck) {
    auto p = dev->p();
    ASSERT_TRUE(p.gain().set(1.5));
    EXPECT_EQ(dev->cache().gain, 1.5);
    ASSERT_TRUE(p.gain().set(2.0));
    ASSERT_TRUE(p.aver().set(10));
    ASSERT_TRUE(p.rowran().set({0, 63}));
    ASSERT_TRUE(p.rowcount().set(64));
    ASSERT_TRUE(p.offs().set(-40));
    ASSERT_TRUE(p.tint().set(Duration::from_micros(12)));
    ASSERT_TRUE(p.tint().set(Duration::from_millis(10)));
    ASSERT_TRUE(p.trig().set(0));
    ASSERT_TRUE(p.func().set(2));
    ASSERT_TRUE(p.direct().set(1));
    ASSERT_TRUE(p.ovsamp().set(1));
    ASSERT_TRUE(p.trsl().set(1));
    // Values go out in their shortest form: 2.0 as "2", a pair with one space between, and times
    // in milliseconds, so 12 µs becomes "0.012".
    EXPECT_EQ(sim.transcript(),
              (Lines{"*PARA:GAIN 1.5", "*PARA:GAIN 2", "*PARA:AVER 10", "*PARA:ROWRAN 0 63",
                     "*PARA:ROWCOUNT 64", "*PARA:OFFS -40", "*PARA:TINT 0.012", "*PARA:TINT 10",
                     "*PARA:TRIG 0", "*PARA:FUNC 2", "*PARA:DIRECT 1", "*PARA:OVSAMP 1",
                     "*PARA:TRSL 1"}));
    // Gain and exposure time were each set twice; the later value is the one kept.
    const auto& c = dev->cache();
    EXPECT_EQ(c.gain, 2.0);
    EXPECT_EQ(c.aver, 10u);
    EXPECT_EQ(c.rowran, (U16Pair{0, 63}));
    EXPECT_EQ(c.rowcount, 64u);
    EXPECT_EQ(c.offs, -40);
    EXPECT_EQ(c.tint, Duration::from_millis(10));
    // The simulated instrument took the values too: reading them back agrees.
    EXPECT_EQ(sim.param("PARA:ROWRAN"), "0 63");
    EXPECT_EQ(sim.param("PARA:TINT"), "10");
}

TEST_F(ParametersTest, UnacknowledgedSetKeepsTheOldCachedValue) {
    // Gives the cache a known value, so that a refused 8 that slipped in would show.
    ASSERT_TRUE(dev->p().aver().set(4));
    const struct {
        Fault fault;
        std::string error;
    } cases[] = {
        {Fault::nak(), "Expected Ack, got Nak"},
        {Fault::text("ERR"), "Expected Ack, got Ascii"},
        {Fault::silence(), "Operation timed out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        sim.inject(c.fault);
        auto r = dev->p().aver().set(8);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), c.error);
        EXPECT_EQ(dev->cache().aver, 4u);
        // Drops whatever this case left unread, so the next set is judged by its own reply alone.
        ASSERT_TRUE(dev->clear_input());
    }
    // A set that never reached a cached slot leaves it empty.
    sim.inject(Fault::nak());
    ASSERT_FALSE(dev->p().gain().set(3.0));
    EXPECT_FALSE(dev->cache().gain.has_value());
}

// Blocks and ENQs ahead of the ACK are passed over, but an unknown byte ends the wait with an
// error and the cache stays as it was.
TEST_F(ParametersTest, SetSkipsUnsolicitedTrafficBeforeTheAck) {
    const Bytes block = {1, 2, 3, 4};
    sim.inject(Fault::bel_block(block));
    ASSERT_TRUE(dev->p().aver().set(2));
    sim.inject(Fault::enqs(3));
    ASSERT_TRUE(dev->p().aver().set(3));
    EXPECT_EQ(dev->cache().aver, 3u);
    sim.inject(Fault::garbage({0xFF}));
    auto r = dev->p().aver().set(5);
    ASSERT_FALSE(r);
    // 255 is the injected 0xFF, and 6 is the ACK byte that came right behind it.
    EXPECT_EQ(r.error().message(), "Expected Ack, got Invalid(255, Some(6))");
    EXPECT_EQ(dev->cache().aver, 3u);
}

// A BEL read in one piece with the ACK of a setting announces a block nobody asked for: the
// setting is acknowledged all the same, and the block is skipped.
TEST_F(ParametersTest, SetCountsAnAckReadTogetherWithABell) {
    // Already waiting when the host looks for its ACK, so one read takes all of it.
    sim.inject(Fault::silence());
    // ACK, BEL, a length of 2 with its low byte first, then the two block bytes. The silence
    // injected above keeps the simulator from adding an ACK of its own.
    send_from_instrument({0x06, 0x07, 2, 0, 9, 9});
    auto r = dev->p().aver().set(4);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(dev->cache().aver, 4u);
    EXPECT_TRUE(buffered().empty());
    // A following query shows that the link is still in step; block bytes left behind would be
    // taken for the start of its reply.
    auto q = dev->query("PARA:AVER");
    ASSERT_TRUE(q) << q.error();
}

TEST_F(ParametersTest, SetNoAckSendsTheLineAndReadsNothing) {
    ASSERT_TRUE(dev->p().trig().set(1));
    ASSERT_TRUE(dev->p().trig().set_no_ack(0));
    // set_no_ack() returns without waiting for the instrument, so the second line may not be
    // recorded yet.
    ASSERT_TRUE(sim.wait_for_lines(2, Millis(10'000)));
    EXPECT_EQ(sim.transcript(), (Lines{"*PARA:TRIG 1", "*PARA:TRIG 0"}));
    // The cache still says 1 although the instrument was told 0: without an ACK the new value is
    // not cached.
    EXPECT_EQ(dev->cache().trig, 1u);
    // Waits for the ACK at the port itself, while buffered() looks at what the host has already
    // read; the two together show that nothing was consumed.
    wait_input(1);
    EXPECT_TRUE(buffered().empty());  // the instrument's ACK is still unread
    EXPECT_TRUE(dev->expect_header(ReplyHeader::ack()));
}

TEST_F(ParametersTest, VerboseEchoesParameterLines) {
    dev->set_verbose(true);
    ASSERT_TRUE(dev->p().aver().set(10));
    ASSERT_TRUE(dev->p().pixel().get_cached());
    ASSERT_TRUE(dev->p().trig().set_no_ack(0));
    // Each line is echoed once with the line ending it is sent with, and replies are not echoed.
    // The PARA:PIXEL line appears only because that value was not cached yet.
    EXPECT_EQ(err.text(), "send: *PARA:AVER 10\r\nsend: *PARA:PIXEL?\r\nsend: *PARA:TRIG 0\r\n");
}

}  // namespace
}  // namespace rask::test
