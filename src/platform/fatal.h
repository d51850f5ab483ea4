#pragma once

#include <source_location>
#include <string_view>

namespace tarmel {

// Stops the program on a violated invariant, after the panic record has been written.
[[noreturn]] void fatal(std::string_view message,
                        std::source_location where = std::source_location::current());

namespace panic {

// From now on fatal(), an uncaught exception and std::terminate write one error record with target
// "panic" to the log instead of printing to standard error, then abort. Call after logging is set
// up, from the main thread.
void install_hook();

// The record's message: "thread 'main' panicked at 'text': src/x.cpp:12".
std::string panic_message(std::string_view thread, std::string_view text, std::string_view file,
                          unsigned line);

}  // namespace panic

}  // namespace tarmel
