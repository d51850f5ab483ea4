#pragma once

// The instrument's wire protocol as this library speaks it.
//
// The line is raw 115200 baud 8N1 without flow control (rask/serial.h). The host writes ASCII
// lines: "*NAME ARGS\r" for a command or a setting (the blank is sent even without arguments),
// "*NAME?\r" for a query. Opening a port first sends a lone CR to end any half-sent line, switches
// the trigger off and drains whatever comes back (rask/discovery.h). The instrument's replies are
// told apart by their first byte (ReplyHeader::parse below):
//
//   ACK  0x06  The command or setting was accepted. `command` and `Parameter::set` wait for it;
//              "fetch:light" gets none, and the ACK of PARA:TRIG is awaited when the trigger is
//              switched on and drained when it is switched off.
//   NAK  0x15  The line was refused (unknown command or value). The waiting call fails with
//              "Expected Ack, got Nak" (or "Expected Ascii, ..."); nothing is sent again.
//   text       The answer to a query: printable ASCII up to a CR, read including the CR, checked as
//              UTF-8 and trimmed. Its first byte is not a header and stays in the input.
//   BEL  0x07  A measurement is ready; a data block follows. "meas:dark" is answered with ACK,
//              then BEL once the exposures are done. ACK and BEL read together parse as one
//              AckBel. While an ACK is awaited it counts as that ACK: "meas:dark" reads the
//              block behind it as its spectrum, every other call skips it as unsolicited.
//   ENQ  0x05  A trigger notice: with PARA:TRIG 1 the instrument sends one per external trigger
//              and the host fetches that frame with "fetch:light". ENQs met while another reply
//              is awaited are skipped; ENQs in front of a fetched frame's length count as
//              triggers whose frames were missed. A capture ignores other bytes between frames.
//   other      Any other byte fails the waiting call ("Expected Ack, got Invalid(200,
//              Some(13))") and stays in the input.
//
// A data block is a 16-bit little-endian byte count followed by that many bytes: the spectrum as
// 16-bit little-endian samples (an odd last byte is no sample). There is no checksum and no end
// mark; the count is the only framing. It follows BEL, and answers "fetch:light" without a BEL
// (there the count must be PARA:PIXEL x 2, else the fetch fails). A BEL block that no call waits
// for is skipped whole. A burst ("meas:cont:dark <interval ms> <count>") is the exception: after
// its ACK the frames arrive back to back as count x PARA:PIXEL samples, with no BEL and no count.
//
// Time-outs are per read: a read fails with ErrorKind::TimedOut when no byte arrives within the
// port's read time-out, 1320 ms by default. A measurement widens it for its own wait, with the
// measurement time (PARA:TINT + 2.5 ms) x PARA:AVER: a single spectrum waits that + 1.32 s for
// its BEL; each read of a burst waits max(that + 1.32 s, interval) + 1.32 s; a triggered capture
// reads with 1.32 s or its time limit if shorter (rask/timing.h). Afterwards the default comes
// back, whatever happened. The library never retries: every failure is returned to the caller,
// and the open instrument stays usable.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include <fmt/format.h>

namespace rask {

// Control bytes of the instrument's protocol.
inline constexpr std::uint8_t kEnq = 0x05;
inline constexpr std::uint8_t kAck = 0x06;
inline constexpr std::uint8_t kBel = 0x07;
inline constexpr std::uint8_t kCr = 0x0D;
inline constexpr std::uint8_t kNak = 0x15;

// The kind of the next reply in the input, told from its first one or two bytes.
class ReplyHeader {
  public:
    enum class Kind { Nak, Ack, Enq, Bel, AckBel, Ascii, Invalid };

    static constexpr ReplyHeader nak() { return ReplyHeader(Kind::Nak); }
    static constexpr ReplyHeader ack() { return ReplyHeader(Kind::Ack); }
    static constexpr ReplyHeader enq() { return ReplyHeader(Kind::Enq); }
    static constexpr ReplyHeader bel() { return ReplyHeader(Kind::Bel); }
    static constexpr ReplyHeader ack_bel() { return ReplyHeader(Kind::AckBel); }
    static constexpr ReplyHeader ascii() { return ReplyHeader(Kind::Ascii); }
    static constexpr ReplyHeader invalid(std::uint8_t first, std::optional<std::uint8_t> second) {
        ReplyHeader h(Kind::Invalid);
        h.first_ = first;
        h.second_ = second;
        return h;
    }

    // Classifies the buffered bytes, which must not be empty. Returns how many bytes the header
    // itself takes (0 for text and unknown bytes, which stay in the buffer) and the header.
    static std::pair<std::size_t, ReplyHeader> parse(std::span<const std::uint8_t> buffered);

    constexpr Kind kind() const { return kind_; }
    // Only meaningful for `Invalid`.
    constexpr std::uint8_t first_byte() const { return first_; }
    constexpr std::optional<std::uint8_t> second_byte() const { return second_; }

    // "Nak", "Ack", ..., or "Invalid(200, Some(13))" / "Invalid(128, None)".
    std::string to_string() const;

    friend constexpr bool operator==(const ReplyHeader& a, const ReplyHeader& b) {
        if (a.kind_ != b.kind_) {
            return false;
        }
        return a.kind_ != Kind::Invalid || (a.first_ == b.first_ && a.second_ == b.second_);
    }

  private:
    explicit constexpr ReplyHeader(Kind kind) : kind_(kind) {}

    Kind kind_;
    std::uint8_t first_ = 0;
    std::optional<std::uint8_t> second_;
};

}  // namespace rask

template <>
struct fmt::formatter<rask::ReplyHeader> : fmt::formatter<std::string_view> {
    auto format(const rask::ReplyHeader& h, fmt::format_context& ctx) const {
        return fmt::formatter<std::string_view>::format(h.to_string(), ctx);
    }
};
