// A small program for the logging tests: starts logging in <directory> as the application does in
// its working directory, then writes records or dies in the way its second argument names.
//   log_child <directory> records|fatal|throw|throw_int|terminate|thread_throw|named_thread_throw

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/fatal.h"
#include "platform/log.h"

namespace {

void write_records() {
    for (const char* target : {"Tarmel", "Tarmel::config", "Tarmel::config::detail", "Other"}) {
        TLOG_TRACE(target, "trace from {}", target);
        TLOG_DEBUG(target, "debug from {}", target);
        TLOG_INFO(target, "info from {}", target);
        TLOG_WARN(target, "warn from {}", target);
        TLOG_ERROR(target, "error from {}", target);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: log_child <directory> <mode>\n");
        return 2;
    }
    if (chdir(argv[1]) != 0) {
        std::perror("chdir");
        return 2;
    }
    tarmel::platform::SystemClock clock;
    auto path = tarmel::log::start_logging(clock);
    if (!path) {
        std::fprintf(stderr, "%s\n", path.error().c_str());
        return 3;
    }
    tarmel::panic::install_hook();

    std::string mode = argv[2];
    if (mode == "records") {
        write_records();
    } else if (mode == "fatal") {
        tarmel::fatal("Unexpected index");
    } else if (mode == "throw") {
        throw std::runtime_error("device table corrupt");
    } else if (mode == "throw_int") {
        throw 42;
    } else if (mode == "terminate") {
        std::terminate();
    } else if (mode == "thread_throw" || mode == "named_thread_throw") {
        std::thread worker([&] {
            if (mode == "named_thread_throw") {
                pthread_setname_np(pthread_self(), "sampler");
            }
            throw std::out_of_range("band index");
        });
        worker.join();
    } else {
        return 2;
    }
    return 0;
}
