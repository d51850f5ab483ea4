/*
 * Checks how ReplyHeader sorts the start of a reply by its first bytes, how it prints, and how it
 * compares. parse returns the number of bytes the header used up together with the header, so a
 * caller can go on reading behind it. Text and invalid bytes use up none, which leaves them in
 * place as content.
 */
#include "rask/header.h"

#include <gtest/gtest.h>

#include <vector>

namespace rask {
namespace {

struct ParseCase {
    std::vector<std::uint8_t> bytes;
    std::size_t consumed;
    ReplyHeader header;
};

TEST(ReplyHeaderParse, ClassifiesTheFirstBytes) {
    // Only 06 followed by 07 forms a two-byte header; after any other byte, 06 stands alone and
    // the next byte stays unread. Text starts with 0x0D or with 0x20 to 0x7E, so 0x1F and 0x7F
    // test the values just outside.
    const ParseCase cases[] = {
        {{0x06, 0x07}, 2, ReplyHeader::ack_bel()},
        {{0x06}, 1, ReplyHeader::ack()},
        {{0x06, 0x41}, 1, ReplyHeader::ack()},
        {{0x06, 0x06}, 1, ReplyHeader::ack()},
        {{0x15, 0x06}, 1, ReplyHeader::nak()},
        {{0x05}, 1, ReplyHeader::enq()},
        {{0x07, 0x00, 0x00}, 1, ReplyHeader::bel()},
        {{0x0D}, 0, ReplyHeader::ascii()},
        {{0x20}, 0, ReplyHeader::ascii()},
        {{0x7E, 0x80}, 0, ReplyHeader::ascii()},
        {{0x80, 0x0D}, 0, ReplyHeader::invalid(128, 13)},
        {{0x7F}, 0, ReplyHeader::invalid(127, std::nullopt)},
        {{0x00, 0x06}, 0, ReplyHeader::invalid(0, 6)},
        {{0x1F}, 0, ReplyHeader::invalid(31, std::nullopt)},
        {{0x0A, 0x0D}, 0, ReplyHeader::invalid(10, 13)},
    };
    for (const auto& c : cases) {
        const auto [consumed, header] = ReplyHeader::parse(c.bytes);
        EXPECT_EQ(consumed, c.consumed) << header.to_string();
        EXPECT_EQ(header, c.header) << header.to_string() << " vs " << c.header.to_string();
    }
}

TEST(ReplyHeaderDisplay, NamesTheVariantAndTheBytesOfInvalid) {
    EXPECT_EQ(ReplyHeader::nak().to_string(), "Nak");
    EXPECT_EQ(ReplyHeader::ack().to_string(), "Ack");
    EXPECT_EQ(ReplyHeader::enq().to_string(), "Enq");
    EXPECT_EQ(ReplyHeader::bel().to_string(), "Bel");
    EXPECT_EQ(ReplyHeader::ack_bel().to_string(), "AckBel");
    EXPECT_EQ(ReplyHeader::ascii().to_string(), "Ascii");
    // The bytes print in decimal, and the second is optional: None means that the reply held just
    // one byte.
    EXPECT_EQ(ReplyHeader::invalid(200, 13).to_string(), "Invalid(200, Some(13))");
    EXPECT_EQ(ReplyHeader::invalid(128, std::nullopt).to_string(), "Invalid(128, None)");
    EXPECT_EQ(fmt::format("{}", ReplyHeader::invalid(0, 0)), "Invalid(0, Some(0))");
}

TEST(ReplyHeaderEquality, ComparesBytesOnlyForInvalid) {
    EXPECT_EQ(ReplyHeader::invalid(1, 2), ReplyHeader::invalid(1, 2));
    EXPECT_NE(ReplyHeader::invalid(1, 2), ReplyHeader::invalid(1, 3));
    EXPECT_NE(ReplyHeader::invalid(1, 2), ReplyHeader::invalid(1, std::nullopt));
    EXPECT_NE(ReplyHeader::invalid(1, 2), ReplyHeader::invalid(9, 2));
    EXPECT_NE(ReplyHeader::ack(), ReplyHeader::ack_bel());
    // 65 is the letter A, which parse would class as text, yet the two variants must still differ.
    EXPECT_NE(ReplyHeader::ascii(), ReplyHeader::invalid(65, std::nullopt));
}

}  // namespace
}  // namespace rask
