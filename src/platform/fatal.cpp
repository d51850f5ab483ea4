#include "platform/fatal.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "platform/log.h"

namespace tarmel {

namespace {

std::atomic<bool> hook_installed{false};
// A second panic while the first is being recorded (say, inside the logger) must not loop.
std::atomic<bool> panicking{false};
char process_thread_name[16] = {};

std::string current_thread_name() {
    if (gettid() == getpid()) {
        return "main";
    }
    char name[16] = {};
    // Threads inherit the process's name; only one set since then is the thread's own.
    if (pthread_getname_np(pthread_self(), name, sizeof name) != 0 || name[0] == '\0' ||
        std::string_view(name) == process_thread_name) {
        return "<unnamed>";
    }
    return name;
}

[[noreturn]] void report_and_abort(std::string_view text, std::string_view file, unsigned line) {
    if (!panicking.exchange(true)) {
        auto message = panic::panic_message(current_thread_name(), text, file, line);
        if (hook_installed) {
            TLOG_ERROR("panic", "{}", message);
        } else {
            std::fprintf(stderr, "%s\n", message.c_str());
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
            text = e.what();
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
}

std::string panic_message(std::string_view thread, std::string_view text, std::string_view file,
                          unsigned line) {
    std::string message = "thread '";
    message += thread;
    message += "' panicked at '";
    message += text;
    message += "': ";
    message += file;
    message += ':';
    message += std::to_string(line);
    return message;
}

}  // namespace panic

}  // namespace tarmel
