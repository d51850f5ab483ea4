#pragma once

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
