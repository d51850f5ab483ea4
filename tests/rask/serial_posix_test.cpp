// The termios port against a pseudo-terminal: time-outs, exclusive use, the input queue and the
// loss of the other end; and over a socket, whose output queue can stay full.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "instrument_sim.h"
#include "rask/serial.h"
#include "serial_posix.h"

namespace rask {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

class SerialPortTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto p = open_serial_port(sim.port_path());
        ASSERT_TRUE(p) << p.error();
        port = std::move(*p);
    }

    void wait_input(std::uint32_t n) {
        const auto until = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < until) {
            if (port->bytes_to_read().value_or(0) >= n) {
                return;
            }
        }
        FAIL() << "bytes did not arrive";
    }

    tarmel::testing::InstrumentSim sim;
    std::unique_ptr<SerialPort> port;
};

TEST_F(SerialPortTest, OpensWithTheDefaultReadTimeout) {
    EXPECT_EQ(port->read_timeout(), 1320u);
    EXPECT_GE(port->raw_handle(), 0);
}

TEST_F(SerialPortTest, ReadWithNothingWaitingTimesOutAfterTheReadTimeout) {
    ASSERT_TRUE(port->set_read_timeout(120));
    std::uint8_t buf[16];
    const auto start = Clock::now();
    auto r = port->read(buf);
    const auto waited = Clock::now() - start;
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "Operation timed out");
    EXPECT_TRUE(r.error().is_timeout());
    EXPECT_GE(waited, milliseconds(115));
    // A read that kept the default time-out would wait at least 1320 ms.
    EXPECT_LT(waited, milliseconds(1300));
}

TEST_F(SerialPortTest, ReadReturnsWhatIsWaitingWithoutWaitingForMore) {
    ASSERT_TRUE(port->set_read_timeout(5000));
    const std::uint8_t sent[] = {1, 2, 3};
    sim.send_raw(sent);
    wait_input(3);
    EXPECT_EQ(port->bytes_to_read().value(), 3u);
    std::uint8_t buf[64];
    const auto start = Clock::now();
    auto r = port->read(buf);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, 3u);
    EXPECT_LT(Clock::now() - start, milliseconds(1000));
    EXPECT_EQ(buf[0], 1);
    EXPECT_EQ(buf[2], 3);
}

TEST_F(SerialPortTest, ReadReturnsAsSoonAsTheFirstByteArrives) {
    ASSERT_TRUE(port->set_read_timeout(5000));
    std::thread later([&] {
        std::this_thread::sleep_for(milliseconds(50));
        const std::uint8_t b[] = {0x42};
        sim.send_raw(b);
    });
    std::uint8_t buf[8];
    const auto start = Clock::now();
    auto r = port->read(buf);
    later.join();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(buf[0], 0x42);
    EXPECT_LT(Clock::now() - start, milliseconds(2000));
}

TEST_F(SerialPortTest, PurgeDiscardsTheInputQueue) {
    const std::uint8_t sent[] = {9, 9, 9, 9};
    sim.send_raw(sent);
    wait_input(4);
    ASSERT_TRUE(port->purge_input());
    EXPECT_EQ(port->bytes_to_read().value(), 0u);
    ASSERT_TRUE(port->set_read_timeout(50));
    std::uint8_t buf[8];
    EXPECT_FALSE(port->read(buf));
}

TEST_F(SerialPortTest, WritesArriveUnchanged) {
    // Raw mode: CR stays CR, no echo, all 256 byte values pass.
    std::vector<std::uint8_t> all(256);
    for (int i = 0; i < 256; ++i) {
        all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    }
    sim.on_query("X", [](auto&, auto) {});  // no answer, so only our bytes come back
    const std::uint8_t line[] = {'*', 'X', '?', 0x0D};
    ASSERT_TRUE(port->write_all(line));
    ASSERT_TRUE(port->flush());
    ASSERT_TRUE(sim.wait_for_lines(1, milliseconds(10'000)));
    EXPECT_EQ(sim.transcript().at(0), "*X?");
    sim.send_raw(all);
    wait_input(256);
    std::vector<std::uint8_t> got(256);
    std::size_t have = 0;
    while (have < got.size()) {
        auto r = port->read(std::span(got).subspan(have));
        ASSERT_TRUE(r) << r.error();
        have += *r;
    }
    EXPECT_EQ(got, all);
}

// An instrument that hangs stops taking bytes; the terminal's queue fills, and a write then
// fails after its bounded wait instead of freezing the program.
TEST_F(SerialPortTest, WritesToAnInstrumentThatStopsReadingFailWithATimeOut) {
    ASSERT_TRUE(port->set_read_timeout(50));
    sim.stop_reading();
    const std::vector<std::uint8_t> chunk(1024, 'x');
    std::size_t written = 0;
    std::optional<Error> failure;
    // Far more than any terminal queue holds.
    while (!failure && written < 16 * 1024 * 1024) {
        if (auto w = port->write_all(chunk); w) {
            written += chunk.size();
        } else {
            failure = w.error();
        }
    }
    ASSERT_TRUE(failure) << written << " bytes went to an instrument that reads nothing";
    EXPECT_EQ(failure->message(), "Operation timed out");
    EXPECT_TRUE(failure->is_timeout());
    // A pseudo-terminal keeps no output queue of its own, so there is nothing to wait for here;
    // a real port's queue would be watched against the same kind of deadline.
    EXPECT_TRUE(port->flush());
}

// The bound leaves room for the line: a write far larger than the terminal's queue goes through
// while the instrument keeps reading.
TEST_F(SerialPortTest, LargeWriteCompletesWhileTheInstrumentReads) {
    ASSERT_TRUE(port->set_read_timeout(50));
    std::vector<std::uint8_t> line(256 * 1024, 'y');
    line.push_back(0x0D);
    ASSERT_TRUE(port->write_all(line));
    ASSERT_TRUE(port->flush());
    ASSERT_TRUE(sim.wait_for_lines(1, milliseconds(10'000)));
    EXPECT_EQ(sim.transcript().at(0).size(), line.size() - 1);
}

TEST_F(SerialPortTest, SecondOpenOfTheSamePortIsRefused) {
    auto second = open_serial_port(sim.port_path());
    ASSERT_FALSE(second);
    EXPECT_NE(second.error().message().find(sim.port_path()), std::string::npos);
    // Once the first user has closed it, the port can be opened again.
    port.reset();
    EXPECT_TRUE(open_serial_port(sim.port_path()));
}

TEST(SerialPortOpen, MissingPortNamesThePathAndTheReason) {
    auto r = open_serial_port("/dev/tarmel-no-such-port");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "/dev/tarmel-no-such-port: No such file or directory");
}

TEST_F(SerialPortTest, UnpluggedInstrumentFailsReadsAndWritesInsteadOfHanging) {
    ASSERT_TRUE(port->set_read_timeout(5000));
    sim.unplug();
    std::uint8_t buf[8];
    const auto start = Clock::now();
    auto r = port->read(buf);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), ErrorKind::Disconnected);
    EXPECT_LT(Clock::now() - start, milliseconds(1000));
    const std::uint8_t line[] = {'*', 'X', '?', 0x0D};
    auto w = port->write_all(line);
    EXPECT_FALSE(w);
}

// A socket pair holds written bytes in the writer's output queue until the peer reads them, as a
// serial port holds them while the instrument is not taking any; the queue is read with the same
// request as a terminal's.
class SerialPortOverSocket : public ::testing::Test {
  protected:
    void SetUp() override {
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds), 0);
        port = PosixSerialPort::adopt(fds[0]);
        peer = fds[1];
    }
    void TearDown() override {
        port.reset();
        ::close(peer);
    }

    // What the peer reads until `n` bytes have come, or ten seconds without a byte.
    std::string peer_reads(std::size_t n) {
        std::string got;
        while (got.size() < n) {
            pollfd pfd{peer, POLLIN, 0};
            if (::poll(&pfd, 1, 10'000) <= 0) {
                break;
            }
            char buf[256];
            const ssize_t r = ::read(peer, buf, sizeof buf);
            if (r <= 0) {
                break;
            }
            got.append(buf, static_cast<std::size_t>(r));
        }
        return got;
    }

    std::unique_ptr<SerialPort> port;
    int peer = -1;
    const std::string line = "*meas:dark \r";
};

// An instrument that stops taking bytes leaves them queued: the flush gives up once the read
// time-out and their time on the line have passed, and the bytes stay queued for the instrument.
TEST_F(SerialPortOverSocket, FlushFailsWithATimeOutWhileThePeerReadsNothing) {
    ASSERT_TRUE(port->set_read_timeout(20));
    ASSERT_TRUE(port->write_all({reinterpret_cast<const std::uint8_t*>(line.data()), line.size()}));
    auto flushed = port->flush();
    ASSERT_FALSE(flushed);
    EXPECT_EQ(flushed.error().message(), "Operation timed out");
    EXPECT_TRUE(flushed.error().is_timeout());
    EXPECT_EQ(peer_reads(line.size()), line);
}

// The flush returns once the peer has taken the bytes, long before its deadline.
TEST_F(SerialPortOverSocket, FlushSucceedsOnceThePeerHasReadTheBytes) {
    ASSERT_TRUE(port->set_read_timeout(10'000));
    ASSERT_TRUE(port->write_all({reinterpret_cast<const std::uint8_t*>(line.data()), line.size()}));
    std::atomic<bool> reading{false};
    std::string got;
    std::thread instrument([&] {
        // Late enough that the flush finds the bytes still queued.
        std::this_thread::sleep_for(milliseconds(50));
        reading = true;
        got = peer_reads(line.size());
    });
    auto flushed = port->flush();
    // An empty queue is the only way out before the deadline.
    EXPECT_TRUE(reading);
    instrument.join();
    ASSERT_TRUE(flushed) << flushed.error();
    EXPECT_EQ(got, line);
}

}  // namespace
}  // namespace rask
