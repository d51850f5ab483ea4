// A small program for the logging tests: starts logging in <directory> as the application does in
// its working directory, then writes records or dies in the way its second argument names.
//   log_child <directory> records|fatal|throw|throw_forged|throw_int|terminate|thread_throw|
//                         named_thread_throw|segv|named_thread_segv|stack_overflow|bus|ill|fpe|
//                         abort|imgui_assert
//             [removed]
// With "removed" the directory is removed once the child works in it, so that no log file can be
// created there whatever the child's privileges (permission bits do not stop root).

#include <fcntl.h>
#include <imgui.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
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

// Faults the way a stray pointer does: a read of memory that is not readable. (Not a null
// pointer, which the undefined-behaviour checker of a sanitizer build would catch first.)
void read_unreadable_memory() {
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    static_cast<void>(*static_cast<volatile char*>(page));
}

// A read of a mapped file beyond its end.
void read_past_mapped_file() {
    const int fd = memfd_create("empty", 0);
    void* page = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
    static_cast<void>(*static_cast<volatile char*>(page));
}

volatile int recursion_end = -1;

// Each call keeps a buffer on the stack, so the recursion soon runs into the stack's end.
int recurse(int depth) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (depth == recursion_end) {
        return 0;
    }
    return recurse(depth + 1) + frame[0];
}

}  // namespace

int main(int argc, char** argv) {
    const bool removed = argc == 4 && std::string(argv[3]) == "removed";
    if (argc != 3 && !removed) {
        std::fprintf(stderr, "usage: log_child <directory> <mode> [removed]\n");
        return 2;
    }
    if (chdir(argv[1]) != 0) {
        std::perror("chdir");
        return 2;
    }
    if (removed && rmdir(argv[1]) != 0) {
        std::perror("rmdir");
        return 2;
    }
    tarmel::platform::SystemClock clock;
    // Goes on without its log file, as the program does.
    if (auto path = tarmel::log::start_logging(clock); !path) {
        std::fprintf(stderr, "%s\n", path.error().c_str());
    }
    tarmel::panic::install_hook();

    std::string mode = argv[2];
    if (mode == "records") {
        write_records();
    } else if (mode == "fatal") {
        tarmel::fatal("Unexpected index");
    } else if (mode == "throw") {
        throw std::runtime_error("device table corrupt");
    } else if (mode == "throw_forged") {
        // What an exception says can quote outside text, a line break included.
        throw std::runtime_error(
            "cannot read data\n[2026-01-01 00:00:00.000000 +00:00] ERROR [panic] x.cpp:1: forged");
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
    } else if (mode == "segv") {
        read_unreadable_memory();
    } else if (mode == "named_thread_segv") {
        std::thread worker([] {
            pthread_setname_np(pthread_self(), "sampler");
            read_unreadable_memory();
        });
        worker.join();
    } else if (mode == "stack_overflow") {
        return recurse(0);
    } else if (mode == "bus") {
        read_past_mapped_file();
    } else if (mode == "ill") {
        __builtin_trap();
    } else if (mode == "fpe") {
        std::raise(SIGFPE);
    } else if (mode == "abort") {
        std::abort();
    } else if (mode == "imgui_assert") {
        // Without a context, the library's own check fails (Debian's build asserts).
        static_cast<void>(ImGui::GetIO());
    } else {
        return 2;
    }
    return 0;
}
