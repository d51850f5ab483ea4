/*
 * Classifies the start of a reply and tells the caller how many bytes the header takes up. Control
 * bytes count as used, whereas text and unknown bytes give 0 so that they stay available as
 * content.
 */
#include "rask/header.h"

#include "fatal.h"

namespace rask {

std::pair<std::size_t, ReplyHeader> ReplyHeader::parse(std::span<const std::uint8_t> buffered) {
    if (buffered.empty()) {
        // Every caller fills the buffer first; reaching this is a bug in the link code.
        fatal("ReplyHeader::parse called on an empty buffer");
    }
    const std::uint8_t b = buffered[0];
    switch (b) {
        case kEnq:
            return {1, enq()};
        case kBel:
            return {1, bel()};
        case kNak:
            return {1, nak()};
        // CR lies outside the printable range tested below, so it needs its own case to count as
        // text.
        case kCr:
            return {0, ascii()};
        case kAck:
            // The pair is joined only if BEL is already buffered. With ACK alone the result is a
            // plain `ack()`, and a BEL that comes later is a header of its own.
            if (buffered.size() > 1 && buffered[1] == kBel) {
                return {2, ack_bel()};
            }
            return {1, ack()};
        default:
            break;
    }
    if (b >= 0x20 && b <= 0x7E) {
        return {0, ascii()};
    }
    std::optional<std::uint8_t> second;
    if (buffered.size() > 1) {
        second = buffered[1];
    }
    return {0, invalid(b, second)};
}

std::string ReplyHeader::to_string() const {
    switch (kind_) {
        case Kind::Nak:
            return "Nak";
        case Kind::Ack:
            return "Ack";
        case Kind::Enq:
            return "Enq";
        case Kind::Bel:
            return "Bel";
        case Kind::AckBel:
            return "AckBel";
        case Kind::Ascii:
            return "Ascii";
        case Kind::Invalid:
            if (second_) {
                return fmt::format("Invalid({}, Some({}))", first_, *second_);
            }
            return fmt::format("Invalid({}, None)", first_);
    }
    fatal("Unexpected index");
}

}  // namespace rask
