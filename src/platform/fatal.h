#pragma once

#include <array>
#include <source_location>
#include <string>
#include <string_view>

namespace tarmel {

// Stops the program on a violated invariant, after the panic record has been written.
[[noreturn]] void fatal(std::string_view message,
                        std::source_location where = std::source_location::current());

namespace panic {

// From now on fatal(), an uncaught exception, std::terminate and the fatal signals (SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGABRT, which a failed assertion raises) write one error record with
// target "panic" to the log file instead of printing to standard error (to standard error when no
// log file could be created); then the process ends as it would have without the hook. Call after
// logging is set up, from the main thread.
void install_hook();

// The record's message in pieces, built without allocating (for the signal handler). It refers to
// the texts it was given and to its own digits, so it stays where it was made.
class MessagePieces {
  public:
    MessagePieces(std::string_view thread, std::string_view text, std::string_view file,
                  unsigned line);
    MessagePieces(const MessagePieces&) = delete;
    MessagePieces& operator=(const MessagePieces&) = delete;

    std::array<std::string_view, 8> parts;

  private:
    std::array<char, 12> line_digits_{};
};

// The record's message: "thread 'main' panicked at 'text': src/x.cpp:12".
std::string panic_message(std::string_view thread, std::string_view text, std::string_view file,
                          unsigned line);

}  // namespace panic

}  // namespace tarmel
