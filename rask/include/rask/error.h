#pragma once

#include <fmt/format.h>

#include <expected>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace rask {

// Lets callers tell a silent instrument apart from a broken link without comparing texts.
enum class ErrorKind {
    Other,
    TimedOut,      // a read got no byte within the read time-out
    Disconnected,  // the other end of the port went away
    NotFound,      // no port carries the instrument's ids: nothing is plugged in
};

// An error of the device link: one message, plus the messages it was wrapped around. Displaying it
// gives only the outermost message; `context_lines` gives the inner ones for a detailed report.
class Error {
  public:
    explicit Error(std::string message, ErrorKind kind = ErrorKind::Other)
        : message_(std::move(message)), kind_(kind) {}

    static Error timed_out() { return Error("Operation timed out", ErrorKind::TimedOut); }

    // Wraps this error under an outer message; the kind of the root cause is kept.
    Error context(std::string outer) const&;
    Error context(std::string outer) &&;

    const std::string& message() const { return message_; }
    // The wrapped messages, from the one just below the outer message down to the root cause.
    const std::vector<std::string>& context_lines() const { return inner_; }
    ErrorKind kind() const { return kind_; }
    bool is_timeout() const { return kind_ == ErrorKind::TimedOut; }

    // The outer message followed by every inner one, each on its own line.
    std::string full() const;

    bool operator==(const Error&) const = default;

  private:
    std::string message_;
    std::vector<std::string> inner_;
    ErrorKind kind_;
};

template <typename T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) {
    return std::unexpected(Error(std::move(message)));
}

std::ostream& operator<<(std::ostream& os, const Error& e);

}  // namespace rask

template <>
struct fmt::formatter<rask::Error> : fmt::formatter<std::string_view> {
    auto format(const rask::Error& e, fmt::format_context& ctx) const {
        return fmt::formatter<std::string_view>::format(e.message(), ctx);
    }
};
