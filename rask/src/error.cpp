/*
 * Builds a chain of messages: `context` puts the new text in front and moves the old one to the
 * head of `inner_`, so `full` runs from the outermost message to the root cause.
 */
#include "rask/error.h"

namespace rask {

Error Error::context(std::string outer) const& {
    Error copy = *this;
    return std::move(copy).context(std::move(outer));
}

Error Error::context(std::string outer) && {
    inner_.insert(inner_.begin(), std::move(message_));
    message_ = std::move(outer);
    return std::move(*this);
}

std::string Error::full() const {
    std::string out = message_;
    for (const auto& line : inner_) {
        out += '\n';
        out += line;
    }
    return out;
}

std::ostream& operator<<(std::ostream& os, const Error& e) {
    // Streams the outermost message alone; the causes need `full`.
    return os << e.message();
}

}  // namespace rask
