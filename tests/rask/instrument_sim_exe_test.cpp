// The simulated instrument as a separate program, driven end to end by the library.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "rask/calibration.h"
#include "rask/discovery.h"
#include "rask/measurements.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The program sits in the same build tree as this test: <build>/tools/instrument-sim/.
fs::path simulator_program() {
    if (const char* given = std::getenv("TARMEL_INSTRUMENT_SIM")) {
        return given;
    }
    const fs::path self = fs::read_symlink("/proc/self/exe");
    return self.parent_path().parent_path().parent_path() / "tools" / "instrument-sim" /
           "instrument-sim";
}

// Runs the program with `args`; stopped with SIGTERM when the object goes.
class SimulatorProcess {
  public:
    explicit SimulatorProcess(const std::vector<std::string>& args) {
        int out[2];
        if (::pipe(out) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // The usage texts of the refused runs would only clutter the test log.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const std::string program = simulator_program().string();
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        out_ = out[0];
    }
    ~SimulatorProcess() {
        stop();
        ::close(out_);
    }

    // The first line of the program's output, or empty after a few seconds without one.
    std::string first_line() {
        std::string line;
        char c = 0;
        pollfd pfd{out_, POLLIN, 0};
        while (::poll(&pfd, 1, 10'000) == 1 && ::read(out_, &c, 1) == 1 && c != '\n') {
            line.push_back(c);
        }
        return line;
    }

    // Sends SIGTERM and returns the exit status.
    int stop() {
        if (pid_ <= 0) {
            return -1;
        }
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

    bool running() const { return pid_ > 0; }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
};

TEST(InstrumentSimProgram, ServesOpeningMeasurementsAndTriggers) {
    if (!fs::exists(simulator_program())) {
        GTEST_SKIP() << "instrument-sim not built at " << simulator_program();
    }
    SimulatorProcess sim({"--sensor-class", "110", "--uncalibrated", "--time-scale", "0.1",
                          "--trigger-every", "40", "--fault", "stray=0x41"});
    ASSERT_TRUE(sim.running());
    const std::string port = sim.first_line();
    ASSERT_FALSE(port.empty());

    rask::FixedPortLister lister({rask::PortInfo::usb_port(port)});
    auto dev = rask::open(lister, std::nullopt, std::nullopt, false);
    ASSERT_TRUE(dev) << dev.error();
    EXPECT_EQ(dev->cache().sens, 110);
    EXPECT_EQ(dev->cache().rowcount, 64u);

    auto w = rask::wavelengths(*dev);
    ASSERT_TRUE(w) << w.error();
    ASSERT_EQ(w->size(), 2048u);
    EXPECT_EQ(w->back(), 100.0 + 0.5 * 2047.0);

    auto frame = rask::meas_dark(*dev);
    ASSERT_TRUE(frame) << frame.error();
    EXPECT_EQ(frame->size(), 2048u);

    std::FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    dev->set_debug_streams(stdout, err);
    auto capture = rask::capture_trigged(*dev, rask::Duration::from_secs(5), 3);
    ASSERT_TRUE(capture) << capture.error();
    EXPECT_EQ(capture->frames.size(), 3u);
    // The stray byte came right behind the first frame, while the capture was listening.
    std::rewind(err);
    char text[64] = {};
    const std::size_t n = std::fread(text, 1, sizeof text - 1, err);
    std::fclose(err);
    EXPECT_EQ(std::string(text, n), "<41>");

    const int status = sim.stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// An instrument that starts refusing measurements in the middle of a run, and comes back.
TEST(InstrumentSimProgram, RefusesTheMeasurementsItIsToldTo) {
    if (!fs::exists(simulator_program())) {
        GTEST_SKIP() << "instrument-sim not built at " << simulator_program();
    }
    SimulatorProcess sim({"--time-scale", "0", "--refuse-after", "2:3"});
    const std::string port = sim.first_line();
    ASSERT_FALSE(port.empty());
    rask::FixedPortLister lister({rask::PortInfo::usb_port(port)});
    auto dev = rask::open(lister, std::nullopt, std::nullopt, false);
    ASSERT_TRUE(dev) << dev.error();
    std::string outcomes;
    for (int i = 0; i < 7; ++i) {
        auto frame = rask::meas_dark(*dev);
        outcomes += frame ? 'y' : 'n';
        if (!frame) {
            EXPECT_EQ(frame.error().message(), "Expected Ack, got Nak");
        }
    }
    EXPECT_EQ(outcomes, "yynnnyy");
}

TEST(InstrumentSimProgram, RefusesUnknownOptions) {
    if (!fs::exists(simulator_program())) {
        GTEST_SKIP() << "instrument-sim not built at " << simulator_program();
    }
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--sensor-class", "120"},
          std::vector<std::string>{"--fault", "melt"}, std::vector<std::string>{"--bogus"},
          std::vector<std::string>{"--refuse-after", "3"}}) {
        SimulatorProcess sim(args);
        EXPECT_EQ(sim.first_line(), "") << args[0];
        // stop() sends SIGTERM to a process that has already exited on its own.
        const int status = sim.stop();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << args[0] << " " << status;
    }
}

}  // namespace
