#include "platform/fatal.h"

#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <span>
#include <string>

#include "platform/log.h"
#include "platform/text.h"

namespace tarmel {

namespace {

std::atomic<bool> hook_installed{false};
// One record per process: a second panic while the first is being recorded (say, inside the
// logger) must not loop, and the abort that ends a recorded panic must not add a signal record.
std::atomic<bool> panicking{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler reads it");
char process_thread_name[16] = {};

// The ways a program dies on its own; each leaves a panic record before the default action runs.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// The stack the handler runs on, so that a stack overflow can still be recorded.
alignas(16) char signal_stack[64 * 1024];

// The calling thread's name without allocating: "main" for the process's first thread,
// "<unnamed>" for one that never got a name of its own (threads inherit the process's).
std::string_view thread_name(std::span<char, 16> buffer) {
    if (gettid() == getpid()) {
        return "main";
    }
    // PR_GET_NAME is a plain system call, so this is safe in a signal handler too.
    if (prctl(PR_GET_NAME, buffer.data()) != 0 || buffer[0] == '\0') {
        return "<unnamed>";
    }
    buffer[15] = '\0';
    std::string_view name(buffer.data());
    return name == process_thread_name ? std::string_view("<unnamed>") : name;
}

std::string_view signal_text(int sig) {
    switch (sig) {
        case SIGSEGV:
            return "fatal signal SIGSEGV (invalid memory reference)";
        case SIGBUS:
            return "fatal signal SIGBUS (bus error)";
        case SIGFPE:
            return "fatal signal SIGFPE (erroneous arithmetic operation)";
        case SIGILL:
            return "fatal signal SIGILL (illegal instruction)";
        case SIGABRT:
            return "fatal signal SIGABRT (abort)";
        default:
            return "fatal signal";
    }
}

// Async-signal-safe throughout: no allocation, no lock, no stdio; the record is written with
// write(2). Dear ImGui's assertions end up here too (through assert and abort).
void on_fatal_signal(int sig) {
    const int saved_errno = errno;
    if (!panicking.exchange(true)) {
        char name_buffer[16] = {};
        const panic::MessagePieces message(thread_name(name_buffer), signal_text(sig), "<unnamed>",
                                           0);
        log::write_panic_record(__FILE__, __LINE__, message.parts);
    }
    // SA_RESETHAND has put the default action back; it runs as soon as this handler returns
    // (a fault happens again when its instruction is retried).
    raise(sig);
    errno = saved_errno;
}

void install_signal_handlers() {
    stack_t stack{};
    stack.ss_sp = signal_stack;
    stack.ss_size = sizeof signal_stack;
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_handler = on_fatal_signal;
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int sig : kFatalSignals) {
        sigaction(sig, &action, nullptr);
    }
}

[[noreturn]] void report_and_abort(std::string_view text, std::string_view file, unsigned line) {
    if (!panicking.exchange(true)) {
        char name_buffer[16] = {};
        const std::string_view thread = thread_name(name_buffer);
        if (!hook_installed) {
            std::fprintf(stderr, "%s\n", panic::panic_message(thread, text, file, line).c_str());
        } else if (log::has_log_file()) {
            TLOG_ERROR("panic", "{}", panic::panic_message(thread, text, file, line));
        } else {
            const panic::MessagePieces message(thread, text, file, line);
            log::write_panic_record(__FILE__, __LINE__, message.parts);
        }
    }
    std::abort();
}

[[noreturn]] void on_terminate() {
    // An exception carries no throw site; the record then names none, like a record without one.
    std::string text = "std::terminate called without an active exception";
    if (auto current = std::current_exception()) {
        text = "Box<Any>";
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            // What an exception says may quote its input (a path, a parsed text).
            text = escaped_text(e.what());
        } catch (...) {
        }
    }
    report_and_abort(text, "<unnamed>", 0);
}

}  // namespace

void fatal(std::string_view message, std::source_location where) {
    report_and_abort(message, where.file_name(), where.line());
}

namespace panic {

void install_hook() {
    pthread_getname_np(pthread_self(), process_thread_name, sizeof process_thread_name);
    hook_installed = true;
    std::set_terminate(on_terminate);
    install_signal_handlers();
}

MessagePieces::MessagePieces(std::string_view thread, std::string_view text, std::string_view file,
                             unsigned line) {
    auto [end, ec] =
        std::to_chars(line_digits_.data(), line_digits_.data() + line_digits_.size(), line);
    parts = {
        "thread '",
        thread,
        "' panicked at '",
        text,
        "': ",
        file,
        ":",
        std::string_view(line_digits_.data(), static_cast<std::size_t>(end - line_digits_.data()))};
}

std::string panic_message(std::string_view thread, std::string_view text, std::string_view file,
                          unsigned line) {
    const MessagePieces m(thread, text, file, line);
    std::string message;
    for (std::string_view piece : m.parts) {
        message += piece;
    }
    return message;
}

}  // namespace panic

}  // namespace tarmel
