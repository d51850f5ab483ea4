#pragma once

#include <source_location>
#include <string_view>

namespace rask {

// Stops the process on a violated invariant of this library, such as an enum value no code path
// can make. It writes one line to standard error and aborts; the library knows nothing of the
// application's logging, so an application that records panics catches the abort itself.
[[noreturn]] void fatal(std::string_view message,
                        std::source_location where = std::source_location::current());

}  // namespace rask
