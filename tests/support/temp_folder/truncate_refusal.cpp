#include "truncate_refusal.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<int> g_refusals{0};

}  // namespace

namespace tarmel::testing {

TruncateRefusal::TruncateRefusal() {
    ++g_refusals;
}

TruncateRefusal::~TruncateRefusal() {
    --g_refusals;
}

}  // namespace tarmel::testing

// The program's own definitions win over the C library's, for the program's code and the
// libraries linked into it statically.
extern "C" int ftruncate(int fd, off_t length) noexcept {
    if (g_refusals.load() > 0) {
        errno = EPERM;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_ftruncate, fd, length));
}

extern "C" int truncate(const char* path, off_t length) noexcept {
    if (g_refusals.load() > 0) {
        errno = EPERM;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_truncate, path, length));
}
