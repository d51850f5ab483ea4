/*
 * Launches helper programs through posix_spawnp and collects their exit status. `spawn_detached`
 * and `run_and_capture` both go through `spawn`, which adds its own file actions to those the
 * caller has prepared. A detached process stays uncollected until `reap` sees that it has ended,
 * while `run_and_capture` reads a pipe to its end and then waits itself. Failures to start come
 * back as text from `describe`.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace tarmel::platform {

namespace {

class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    // A copy would close the same descriptor twice.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        // Forgetting the number makes a second `reset`, or the destructor after it, harmless; by
        // then the number may belong to another open file.
        fd_ = -1;
    }

  private:
    int fd_;
};

class FileActions {
  public:
    FileActions() { posix_spawn_file_actions_init(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
    posix_spawn_file_actions_t* get() { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_;
};

std::string describe(const std::vector<std::string>& argv, int error) {
    return "Could not start " + (argv.empty() ? std::string("<nothing>") : argv[0]) + ": " +
           std::strerror(error);
}

std::expected<pid_t, std::string> spawn(const std::vector<std::string>& argv,
                                        FileActions& actions) {
    if (argv.empty()) {
        return std::unexpected(describe(argv, EINVAL));
    }
    std::vector<char*> args;
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    // posix_spawnp finds the end of the list by this null pointer. The other entries point into
    // the strings of `argv`, which must stay unchanged until the call returns.
    args.push_back(nullptr);
    // The child carries out file actions in the order they were added: first the caller's (the
    // dup2 of `run_and_capture`), then this one, then the closing from descriptor 3 up. A pipe
    // duplicated onto descriptor 1 therefore survives.
    posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // A browser started through xdg-open can run for hours; it must not inherit the instrument's
    // port or a data file and keep them open (or locked) behind the program's back.
    posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], actions.get(), nullptr, args.data(), environ);
    // posix_spawnp returns the error number itself, so `rc` is described here and not `errno`.
    if (rc != 0) {
        return std::unexpected(describe(argv, rc));
    }
    return pid;
}

int wait_status(pid_t pid) {
    int status = 0;
    // A signal handled by this program can interrupt the wait, which then starts again. Any other
    // failure gives -1, the same value as for a helper ended by a signal.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::expected<pid_t, std::string> spawn_detached(const std::vector<std::string>& argv) {
    FileActions actions;
    return spawn(argv, actions);
}

bool reap(pid_t pid) {
    int status = 0;
    // With WNOHANG the result is 0 while the process still runs, which gives false.
    pid_t rc = ::waitpid(pid, &status, WNOHANG);
    // An error means there is nothing left to wait for.
    return rc == pid || rc < 0;
}

std::expected<ProcessOutput, std::string> run_and_capture(const std::vector<std::string>& argv) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return std::unexpected(describe(argv, errno));
    }
    Fd read_end(ends[0]);
    Fd write_end(ends[1]);
    FileActions actions;
    posix_spawn_file_actions_adddup2(actions.get(), write_end.get(), STDOUT_FILENO);
    auto pid = spawn(argv, actions);
    if (!pid) {
        return std::unexpected(pid.error());
    }
    // Only the child may hold the write end, or reading would never see the end of the output.
    write_end.reset();
    ProcessOutput out;
    char buffer[4096];
    while (true) {
        // Reading comes before waiting because a helper that fills the pipe blocks until someone
        // empties it. An error other than EINTR ends the loop and keeps what was read so far.
        ssize_t n = ::read(read_end.get(), buffer, sizeof buffer);
        if (n > 0) {
            out.standard_output.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    out.exit_status = wait_status(*pid);
    return out;
}

}  // namespace tarmel::platform
