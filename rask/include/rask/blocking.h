#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "rask/codec.h"
#include "rask/duration.h"
#include "rask/error.h"
#include "rask/header.h"
#include "rask/serial.h"

namespace rask {

// The wire protocol these calls speak is outlined at the top of rask/header.h.

// A read buffer over the serial port: every read of the instrument's output goes through it, so
// bytes read but not yet consumed are seen by the next operation. Writes bypass it.
class BufferedPort {
  public:
    static constexpr std::size_t kCapacity = 16384;

    explicit BufferedPort(std::unique_ptr<SerialPort> port);

    SerialPort& inner() { return *port_; }
    const SerialPort& inner() const { return *port_; }

    // The bytes buffered and not yet consumed.
    std::span<const std::uint8_t> buffer() const { return {buf_->data() + pos_, filled_ - pos_}; }
    // Returns the buffered bytes, reading once from the port first when none are buffered.
    Result<std::span<const std::uint8_t>> fill_buf();
    void consume(std::size_t n);
    // Fills `into` completely, from the buffer first, then from the port as often as needed.
    Result<void> read_exact(std::span<std::uint8_t> into);
    // Discards exactly `n` bytes, refilling from the port as often as needed.
    Result<void> skip(std::size_t n);

  private:
    std::unique_ptr<SerialPort> port_;
    std::unique_ptr<std::array<std::uint8_t, kCapacity>> buf_;
    std::size_t pos_ = 0;
    std::size_t filled_ = 0;
};

class Parameters;

// One parameter's cached value per slot; all empty when the instrument is opened.
struct ParameterCache {
    std::optional<Duration> tint;
    std::optional<U16Pair> pixran;
    std::optional<std::uint32_t> pixbin;
    std::optional<std::uint32_t> pixel;
    std::optional<std::uint32_t> rowcount;
    std::optional<U16Pair> rowran;
    std::optional<std::uint32_t> direct;
    std::optional<std::uint32_t> aver;
    std::optional<std::uint32_t> ovsamp;
    std::optional<std::int32_t> offs;
    std::optional<double> gain;
    std::optional<std::uint32_t> pdag;
    std::optional<std::uint32_t> adcv;
    std::optional<std::uint32_t> adcr;
    std::optional<std::uint32_t> trig;
    std::optional<std::uint32_t> trsl;
    std::optional<std::uint32_t> func;
    std::optional<std::uint32_t> fast;
    std::optional<std::int32_t> presc;
    std::optional<double> fit0;
    std::optional<double> fit1;
    std::optional<double> fit2;
    std::optional<double> fit3;
    std::optional<double> fit4;
    std::optional<std::string> sern;
    std::optional<std::string> spnum;
    std::optional<std::string> devnum;
    std::optional<std::int32_t> sens;
};

// The open instrument. It owns its port: destroying it closes the port and sends nothing.
// Every operation blocks for at most the read time-out per read and leaves the object usable
// when it fails.
class Spectrometer {
  public:
    // `port_name` is the system name the port was opened by, kept for the caller's records.
    Spectrometer(std::unique_ptr<SerialPort> port, bool verbose, std::string port_name = {});
    Spectrometer(Spectrometer&&) noexcept = default;
    Spectrometer& operator=(Spectrometer&&) noexcept = default;

    // Writes the whole text to the port, then flushes it.
    Result<void> send(std::string_view text);
    // "*name args\r", then waits for ACK. The blank is sent even when `args` is empty.
    Result<void> command(std::string_view name, std::string_view args);
    template <typename A>
    Result<void> command(std::string_view name, const A& args) {
        return command(name, std::string_view(fmt::format("{}", args)));
    }
    // "*name args\r" without reading any reply.
    Result<void> command_no_ack(std::string_view name, std::string_view args);
    template <typename A>
    Result<void> command_no_ack(std::string_view name, const A& args) {
        return command_no_ack(name, std::string_view(fmt::format("{}", args)));
    }
    // "*name?\r", then the text reply up to its CR, trimmed at both ends. A reply line longer
    // than kMaxReplyLine bytes fails instead of growing without end.
    Result<std::string> query(std::string_view name);
    static constexpr std::size_t kMaxReplyLine = 64 * 1024;
    // Reads replies until `wanted`, skipping trigger notices and unsolicited data blocks. An ACK
    // read together with a BEL counts as the awaited ACK; the block behind that BEL is skipped.
    Result<void> expect_header(ReplyHeader wanted);
    // What came with an awaited ACK.
    enum class AckWith { Nothing, Bell };
    // Waits for an ACK like expect_header(ReplyHeader::ack()), but when a BEL came in the same
    // read, its data block is left next in the input for a caller that expects it.
    Result<AckWith> expect_ack();
    Result<void> skip_data_block();
    // The 16-bit length before a fetched frame and how many ENQ bytes came before it.
    Result<std::pair<std::uint16_t, std::size_t>> read_length_header();
    // Empties the input; ends only after one read has come back empty.
    Result<void> clear_input();
    Result<void> set_read_timeout(std::uint32_t millis);
    Result<void> set_read_timeout(Duration d) { return set_read_timeout(d.as_millis_u32()); }

    // Typed access to the instrument's parameters.
    Parameters p();

    BufferedPort& port() { return port_; }
    std::intptr_t raw_handle() const { return port_.inner().raw_handle(); }
    bool verbose() const { return verbose_; }
    const std::string& port_name() const { return port_name_; }
    void set_verbose(bool on) { verbose_ = on; }
    ParameterCache& cache() { return cache_; }
    const ParameterCache& cache() const { return cache_; }

    // Where the debug echo goes (standard output and standard error unless a test redirects it).
    void set_debug_streams(std::FILE* out, std::FILE* err) {
        out_ = out;
        err_ = err;
    }
    std::FILE* debug_out() const { return out_; }
    std::FILE* debug_err() const { return err_; }

  private:
    // Reads replies until `wanted`; returns it, or AckBel when an ACK was wanted.
    Result<ReplyHeader> await_header(ReplyHeader wanted);

    BufferedPort port_;
    bool verbose_;
    std::string port_name_;
    ParameterCache cache_;
    std::FILE* out_ = stdout;
    std::FILE* err_ = stderr;
};

}  // namespace rask
