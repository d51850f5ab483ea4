#pragma once

// Starting helper programs: always by name and argument list (posix_spawnp), never through a shell.

#include <sys/types.h>

#include <expected>
#include <string>
#include <vector>

namespace tarmel::platform {

struct ProcessOutput {
    // The exit status; -1 when the helper was ended by a signal.
    int exit_status = -1;
    std::string standard_output;
};

// Starts `argv[0]` (searched on PATH) with standard input from /dev/null and returns at once.
// The caller collects the process with `reap`.
std::expected<pid_t, std::string> spawn_detached(const std::vector<std::string>& argv);

// True once the process has ended and been collected; never waits.
bool reap(pid_t pid);

// Starts `argv[0]`, collects its standard output until it ends and waits for it.
std::expected<ProcessOutput, std::string> run_and_capture(const std::vector<std::string>& argv);

}  // namespace tarmel::platform
