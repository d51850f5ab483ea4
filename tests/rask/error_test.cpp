/*
 * Checks that an Error carries a message, a kind and the messages beneath it. Each context call
 * returns a new error with its text outermost, leaving the source unchanged, while the kind passes
 * through, so callers can still recognise a time-out under several layers. Printing shows the
 * outermost message only; full() joins all of them.
 */
#include "rask/error.h"

#include <gtest/gtest.h>

#include <sstream>

namespace rask {
namespace {

TEST(Error, ContextWrapsAnOuterMessageAndKeepsTheCause) {
    const Error root = Error::timed_out();
    const Error wrapped = root.context("No `available_ports()`").context("Cannot connect");
    EXPECT_EQ(wrapped.message(), "Cannot connect");
    EXPECT_EQ(wrapped.context_lines(),
              (std::vector<std::string>{"No `available_ports()`", "Operation timed out"}));
    EXPECT_EQ(wrapped.full(), "Cannot connect\nNo `available_ports()`\nOperation timed out");
    EXPECT_TRUE(wrapped.is_timeout());
    // Displaying gives the one-line outer message only.
    EXPECT_EQ(fmt::format("{}", wrapped), "Cannot connect");
    std::ostringstream os;
    os << wrapped;
    EXPECT_EQ(os.str(), "Cannot connect");
    // The original is untouched.
    EXPECT_EQ(root.full(), "Operation timed out");
    EXPECT_TRUE(root.context_lines().empty());
}

TEST(Error, KindDefaultsToOther) {
    const Error e("Not a pair: [5]");
    EXPECT_EQ(e.kind(), ErrorKind::Other);
    EXPECT_FALSE(e.is_timeout());
    // The kind must come from the wrapped error and not fall back to the default, Other.
    EXPECT_EQ(Error("x", ErrorKind::Disconnected).context("y").kind(), ErrorKind::Disconnected);
}

}  // namespace
}  // namespace rask
