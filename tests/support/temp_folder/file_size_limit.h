#pragma once

// A disk that fills up part-way through a write, for tests of what a failed write leaves behind.
// While a FileSizeLimit lives, the process cannot make any file larger than `bytes`: a write that
// crosses the limit writes what fits and the next one fails with "File too large", just as a
// write that meets a full disk stops part-way through. It needs no mount and no privileges, and
// it binds root as well. The limit is the whole process's, so use it only in tests that run no
// other threads writing files; it and the signal handler are restored when it goes.

#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>

namespace tarmel::testing {

class FileSizeLimit {
  public:
    explicit FileSizeLimit(std::uint64_t bytes) {
        // Crossing the limit would otherwise end the process with SIGXFSZ.
        previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        if (::getrlimit(RLIMIT_FSIZE, &previous_) != 0) {
            std::abort();
        }
        rlimit limited = previous_;
        limited.rlim_cur = static_cast<rlim_t>(bytes);
        if (::setrlimit(RLIMIT_FSIZE, &limited) != 0) {
            std::abort();
        }
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previous_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit previous_{};
    void (*previous_handler_)(int) = SIG_DFL;
};

}  // namespace tarmel::testing
