/*
 * Ends the process on a broken invariant, reporting the caller's file and line.
 */
#include "fatal.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>

namespace rask {

void fatal(std::string_view message, std::source_location where) {
    fmt::print(stderr, "rask panicked at '{}': {}:{}\n", message, where.file_name(), where.line());
    std::fflush(stderr);
    std::abort();
}

}  // namespace rask
