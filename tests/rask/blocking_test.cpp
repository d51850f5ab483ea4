// Framing of commands, queries and replies, through a pseudo-terminal and the simulator.
#include "rask/blocking.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <regex>

#include "link_fixture.h"

namespace rask::test {
namespace {

using Clock = std::chrono::steady_clock;
using Fault = tarmel::testing::InstrumentSim::Fault;

constexpr std::uint8_t ENQ = 0x05, ACK = 0x06, BEL = 0x07, CR = 0x0D, NAK = 0x15;

struct HeaderCase {
    const char* name;
    ReplyHeader wanted;
    Bytes from_instrument;
    std::string error;  // empty: the wait succeeds
    Bytes left;         // bytes still buffered afterwards
};

TEST_F(LinkTest, ExpectHeaderSkipsNoticesAndBlocksAndStopsAtAnythingElse) {
    const HeaderCase cases[] = {
        {"enqs before ack", ReplyHeader::ack(), {ENQ, ENQ, ACK}, "", {}},
        {"bel block", ReplyHeader::ack(), {BEL, 4, 0, 1, 2, 3, 4, ACK, 'x'}, "", {'x'}},
        // A BEL read together with the awaited ACK: the ACK counts, the block is skipped.
        {"ack-bel counts as the ack", ReplyHeader::ack(), {ACK, BEL, 2, 0, 9, 9, ACK}, "", {ACK}},
        {"ack-bel, then text", ReplyHeader::ack(), {ACK, BEL, 1, 0, 9, 'O', CR}, "", {'O', CR}},
        {"ack-bel, empty block", ReplyHeader::ack(), {ACK, BEL, 0, 0, ENQ}, "", {ENQ}},
        {"ack-bel, block cut short",
         ReplyHeader::ack(),
         {ACK, BEL, 9, 0, 1},
         "Operation timed out",
         {}},
        {"empty block", ReplyHeader::ack(), {BEL, 0, 0, ACK}, "", {}},
        {"text", ReplyHeader::ack(), bytes("OK\r"), "Expected Ack, got Ascii", bytes("OK\r")},
        {"nak", ReplyHeader::ack(), {NAK, ACK}, "Expected Ack, got Nak", {ACK}},
        {"invalid",
         ReplyHeader::ack(),
         {0x80, CR},
         "Expected Ack, got Invalid(128, Some(13))",
         {0x80, CR}},
        {"bel wanted", ReplyHeader::bel(), {ENQ, BEL, 0, 0}, "", {0, 0}},
        {"ack when bel wanted", ReplyHeader::bel(), {ACK}, "Expected Bel, got Ack", {}},
        {"ascii wanted", ReplyHeader::ascii(), {ENQ, 'A', CR}, "", {'A', CR}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        send_from_instrument(c.from_instrument);
        auto r = dev->expect_header(c.wanted);
        if (c.error.empty()) {
            EXPECT_TRUE(r) << r.error();
        } else {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().message(), c.error);
        }
        EXPECT_EQ(buffered(), c.left);
        dev->port().consume(BufferedPort::kCapacity);
    }
}

TEST_F(LinkTest, ExpectHeaderReadsBlocksThatArriveInPieces) {
    // A 5000-byte unsolicited block, sent in two writes, then the ACK.
    // Sized first and then filled in: g++ 12 at -O3 misreads growing the three-byte vector as a
    // copy past its end (-Warray-bounds, a known false positive).
    Bytes head(3 + 3000, 0xAA);
    head[0] = BEL;
    head[1] = 5000 & 0xff;
    head[2] = 5000 >> 8;
    bool apart = false;
    std::thread instrument([&] {
        sim.send_raw(head);
        // The rest follows once the host has read the first piece, so it arrives in a later read.
        apart = sim.wait_until_host_read(Millis(10'000));
        Bytes tail(2000, 0xBB);
        tail.push_back(ACK);
        tail.push_back('z');
        sim.send_raw(tail);
    });
    auto r = dev->expect_header(ReplyHeader::ack());
    instrument.join();
    EXPECT_TRUE(apart) << "the host never read the first piece";
    EXPECT_TRUE(r) << r.error();
    auto rest = dev->port().fill_buf();
    ASSERT_TRUE(rest);
    EXPECT_EQ(Bytes(rest->begin(), rest->end()), Bytes{'z'});
}

TEST_F(LinkTest, CommandSendsTheLineAndWaitsForAck) {
    sim.on_command("meas:dark", [](auto& reply, auto) { reply.ack(); });
    ASSERT_TRUE(dev->command("PARA:AVER", 10));
    ASSERT_TRUE(dev->command("meas:dark", ""));
    ASSERT_TRUE(dev->command("PARA:ROWRAN", std::string("0 63")));
    EXPECT_EQ(sim.transcript(),
              (std::vector<std::string>{"*PARA:AVER 10", "*meas:dark ", "*PARA:ROWRAN 0 63"}));
}

TEST_F(LinkTest, CommandFailuresLeaveTheLinkUsable) {
    const struct {
        Fault fault;
        std::string error;
    } cases[] = {
        {Fault::nak(), "Expected Ack, got Nak"},
        {Fault::text("OK"), "Expected Ack, got Ascii"},
        {Fault::silence(), "Operation timed out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        sim.inject(c.fault);
        auto r = dev->command("PARA:AVER", 3);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), c.error);
        ASSERT_TRUE(dev->clear_input());
        auto q = dev->query("PARA:AVER");
        ASSERT_TRUE(q) << q.error();
    }
}

TEST_F(LinkTest, CommandNoAckReadsNothing) {
    ASSERT_TRUE(dev->command_no_ack("fetch:light", ""));
    ASSERT_TRUE(dev->command_no_ack("PARA:TRIG", 0));
    ASSERT_TRUE(sim.wait_for_lines(2, Millis(10'000)));
    EXPECT_EQ(sim.transcript(), (std::vector<std::string>{"*fetch:light ", "*PARA:TRIG 0"}));
    // The instrument's answers are still waiting: NAK for the unknown fetch, ACK for the trigger.
    wait_input(2);
    EXPECT_TRUE(buffered().empty());
    auto first = dev->expect_header(ReplyHeader::nak());
    EXPECT_TRUE(first) << first.error();
    EXPECT_TRUE(dev->expect_header(ReplyHeader::ack()));
}

TEST_F(LinkTest, QueryReturnsTheTrimmedTextLine) {
    const struct {
        Bytes reply;
        std::string text;
    } cases[] = {
        {bytes("  12.5 \r"), "12.5"},
        {bytes("\r"), ""},
        {bytes("ABC 12\r"), "ABC 12"},
        {bytes(" \xc2\xa0x\xe3\x80\x80\r"), "x"},  // Unicode blanks count as white space
        {bytes("t\xc3\xa9t\xc3\xa9\r"), "t\xc3\xa9t\xc3\xa9"},
        {{ENQ, 'v', '1', CR, 'n', 'e', 'x', 't'}, "v1"},
    };
    std::size_t i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(i++);
        // The handler keeps its own copy: the simulator may still be writing it when the host
        // has its answer and the cases go out of scope.
        sim.on_query("PARA:SERN", [answer = c.reply](auto& reply, auto) { reply.write(answer); });
        auto r = dev->query("PARA:SERN");
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(*r, c.text);
        dev->port().consume(BufferedPort::kCapacity);
    }
    EXPECT_EQ(sim.transcript().back(), "*PARA:SERN?");
}

TEST_F(LinkTest, QueryCollectsALineThatArrivesInPieces) {
    std::atomic<bool> apart = false;
    sim.on_query("PARA:GAIN", [&apart](auto& reply, auto) {
        reply.write(bytes(" 1"));
        // The rest of the line follows once the host has read its beginning.
        apart = reply.sim().wait_until_host_read(Millis(10'000));
        reply.write(bytes("2.5\r"));
    });
    auto r = dev->query("PARA:GAIN");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, "12.5");
    EXPECT_TRUE(apart) << "the host never read the first piece";
}

TEST_F(LinkTest, QueryFailures) {
    const struct {
        Bytes reply;
        std::string error;
    } cases[] = {
        {bytes("A\xff\r"), "invalid utf-8 sequence of 1 bytes from index 1"},
        {bytes("A\xe2\x82\r"), "invalid utf-8 sequence of 2 bytes from index 1"},
        {bytes("AB\xf0\x9f"), "Operation timed out"},  // no CR ever comes
        {{NAK}, "Expected Ascii, got Nak"},
        {{0x00, 'x', CR}, "Expected Ascii, got Invalid(0, Some(120))"},
        {{}, "Operation timed out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        sim.on_query("PARA:SERN", [answer = c.reply](auto& reply, auto) { reply.write(answer); });
        auto r = dev->query("PARA:SERN");
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), c.error);
        ASSERT_TRUE(dev->clear_input());
    }
}

// A reply line may be long, but an instrument that never ends it must not fill the memory.
TEST_F(LinkTest, QueryLineIsLimitedTo64KiB) {
    const std::string longest(BufferedPort::kCapacity * 4, 'A');
    const struct {
        const char* name;
        std::optional<Bytes> reply;  // none: text that never ends
        std::string error;           // empty: the text comes back whole
    } cases[] = {
        {"64 KiB", bytes(longest + "\r"), ""},
        {"one byte more", bytes(longest + "A\r"),
         "Reply line is longer than 65536 bytes without its CR"},
        {"endless", std::nullopt, "Reply line is longer than 65536 bytes without its CR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.reply) {
            sim.on_query("PARA:SERN",
                         [answer = *c.reply](auto& reply, auto) { reply.write(answer); });
        } else {
            sim.inject(Fault::endless_text());
        }
        auto r = dev->query("PARA:SERN");
        if (c.error.empty()) {
            ASSERT_TRUE(r) << r.error();
            EXPECT_EQ(*r, longest);
        } else {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().message(), c.error);
        }
        if (c.reply) {
            ASSERT_TRUE(dev->clear_input());
        }
    }
}

TEST_F(LinkTest, SkipDataBlock) {
    send_from_instrument({0, 0, 'a'});
    ASSERT_TRUE(dev->skip_data_block());
    EXPECT_EQ(buffered(), Bytes{'a'});
    dev->port().consume(1);
    send_from_instrument({3, 0, 1, 2, 3, 'b'});
    ASSERT_TRUE(dev->skip_data_block());
    EXPECT_EQ(buffered(), Bytes{'b'});
    dev->port().consume(1);
    // A block cut short by a silent instrument ends in a time-out, not a hang.
    send_from_instrument({10, 0, 1, 2});
    auto r = dev->skip_data_block();
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().is_timeout());
}

TEST_F(LinkTest, ReadLengthHeaderCountsAndEchoesEnqs) {
    const struct {
        Bytes from_instrument;
        std::uint16_t length;
        std::size_t enqs;
        std::string echoed;
    } cases[] = {
        {{0x00, 0x10}, 4096, 0, ""},
        {{ENQ, 0x00, 0x10}, 4096, 1, "[5, 0, 16]\n"},
        {{ENQ, ENQ, 0xFE, 0x0F}, 4094, 2, "[5, 5, 254, 15]\n[5, 254, 15]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.enqs);
        const auto before = out.text().size();
        send_from_instrument(c.from_instrument);
        auto r = dev->read_length_header();
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(r->first, c.length);
        EXPECT_EQ(r->second, c.enqs);
        EXPECT_EQ(out.text().substr(before), c.echoed);
        EXPECT_TRUE(buffered().empty());
    }
    // The header's two bytes may arrive apart.
    bool apart = false;
    std::thread late([&] {
        sim.send_raw(Bytes{ENQ, 0x34});
        apart = sim.wait_until_host_read(Millis(10'000));
        sim.send_raw(Bytes{0x12});
    });
    auto r = dev->read_length_header();
    late.join();
    EXPECT_TRUE(apart) << "the host never read the first piece";
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->first, 0x1234);
    EXPECT_EQ(r->second, 1u);
    // Nothing at all: time-out.
    auto none = dev->read_length_header();
    ASSERT_FALSE(none);
    EXPECT_TRUE(none.error().is_timeout());
}

TEST_F(LinkTest, ClearInputWithASilentInstrumentTakesOneReadTimeout) {
    // With ten times this allowed, a clearing that waited the default 1.32 s still stands out.
    constexpr std::uint32_t timeout_ms = 100;
    ASSERT_TRUE(dev->set_read_timeout(timeout_ms));
    const auto start = Clock::now();
    ASSERT_TRUE(dev->clear_input());
    const auto took = Clock::now() - start;
    EXPECT_GE(took, Millis(timeout_ms - 5));
    EXPECT_LT(took, Millis(kDefaultReadTimeoutMs));
}

TEST_F(LinkTest, ClearInputDrainsBufferedBytesAndEchoesWhenVerbose) {
    dev->set_verbose(true);
    send_from_instrument(bytes("OK\rrest"));
    ASSERT_FALSE(dev->expect_header(ReplyHeader::ack()));  // leaves the text buffered
    ASSERT_TRUE(dev->clear_input());
    EXPECT_TRUE(buffered().empty());
    EXPECT_EQ(out.text(),
              "  Cleared      0\n  Drained      7\n  Cleared      0\n  Drained      0\n");
    EXPECT_EQ(err.text(), "");
}

// Each piece follows once the host has taken the one before, so the stream goes on exactly as
// long as the clearing keeps draining. The gaps are then only the sending thread's wake-ups,
// which the instrument's own read time-out outlasts on a loaded machine too.
TEST_F(LinkTest, ClearInputKeepsDrainingWhileDataStreamsIn) {
    ASSERT_TRUE(dev->set_read_timeout(kDefaultReadTimeoutMs));
    std::atomic<bool> streaming = true;
    std::thread instrument([&] {
        for (int piece = 0; piece < 20; ++piece) {
            sim.send_raw(Bytes(64, 0x55));
            if (!sim.wait_until_host_read(Millis(10'000))) {
                return;
            }
        }
        streaming = false;
    });
    EXPECT_TRUE(input_arrived(*dev, 1));
    const auto cleared = dev->clear_input();
    const bool stream_ended_first = !streaming;
    instrument.join();
    ASSERT_TRUE(cleared) << cleared.error();
    EXPECT_TRUE(stream_ended_first);
    EXPECT_TRUE(buffered().empty());
    EXPECT_EQ(dev->port().inner().bytes_to_read().value(), 0u);
    ASSERT_TRUE(dev->query("PARA:AVER"));
}

TEST_F(LinkTest, VerboseEchoesEverySentLineOnStandardError) {
    dev->set_verbose(true);
    ASSERT_TRUE(dev->command("PARA:AVER", 10));
    ASSERT_TRUE(dev->query("PARA:AVER"));
    ASSERT_TRUE(dev->command_no_ack("fetch:light", ""));
    ASSERT_TRUE(dev->send("\r"));
    EXPECT_EQ(err.text(),
              "send: *PARA:AVER 10\r\nsend: *PARA:AVER?\r\nsend: *fetch:light \r\nsend: \r\n");
    EXPECT_EQ(out.text(), "");
}

TEST_F(LinkTest, QuietByDefault) {
    ASSERT_TRUE(dev->command("PARA:AVER", 10));
    ASSERT_TRUE(dev->clear_input());
    EXPECT_EQ(err.text(), "");
    EXPECT_EQ(out.text(), "");
}

TEST_F(LinkTest, UnpluggedInstrumentGivesAnErrorNotAHang) {
    ASSERT_TRUE(dev->set_read_timeout(5000));
    sim.inject(Fault::unplug(bytes("12")));  // half a reply, then the cable is gone
    const auto start = Clock::now();
    auto q = dev->query("PARA:AVER");
    ASSERT_FALSE(q);
    EXPECT_EQ(q.error().kind(), ErrorKind::Disconnected);
    EXPECT_FALSE(dev->command("PARA:AVER", 1));
    EXPECT_FALSE(dev->clear_input());
    EXPECT_LT(Clock::now() - start, Millis(3000));
}

TEST_F(LinkTest, ReadTimeoutCanBeRaisedAndLowered) {
    ASSERT_TRUE(dev->set_read_timeout(Duration(0, 60'000'000)));
    EXPECT_EQ(dev->port().inner().read_timeout(), 60u);
    sim.inject(Fault::silence());
    const auto start = Clock::now();
    EXPECT_FALSE(dev->command("PARA:AVER", 1));
    EXPECT_LT(Clock::now() - start, Millis(1000));
}

TEST_F(LinkTest, DroppingTheInstrumentClosesThePortAndSendsNothing) {
    dev.reset();
    // The port is free again, and the instrument heard nothing.
    auto again = open_serial_port(sim.port_path());
    EXPECT_TRUE(again) << again.error();
    ASSERT_TRUE(sim.wait_until_answered(Millis(10'000)));
    EXPECT_TRUE(sim.transcript().empty());
}

// The one test at the real default: a silent instrument costs 1.32 s per command.
TEST(LinkDefaultTimeout, SilentInstrumentFailsCommandAfter1320Ms) {
    tarmel::testing::InstrumentSim sim;
    auto port = open_serial_port(sim.port_path());
    ASSERT_TRUE(port) << port.error();
    Spectrometer dev(std::move(*port), false);
    sim.inject(Fault::silence());
    const auto start = Clock::now();
    auto r = dev.command("PARA:AVER", 1);
    const auto took = Clock::now() - start;
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "Operation timed out");
    EXPECT_GE(took, Millis(1310));
    // A second read time-out would take it to 2640 ms at least.
    EXPECT_LT(took, Millis(2 * kDefaultReadTimeoutMs));
}

}  // namespace
}  // namespace rask::test
