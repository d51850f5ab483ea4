// A simulated spectrometer on a pseudo-terminal, for end-to-end runs of the application.
// Prints the port's path on the first line of standard output, then serves until SIGINT or
// SIGTERM.
#include <signal.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "instrument_sim.h"
#include "measurement_sim.h"

namespace {

using tarmel::testing::InstrumentSim;
using tarmel::testing::MeasurementSim;

// Printed to standard output for --help and to standard error after a usage error. The fault kinds
// listed here have to match the names apply_fault compares against.
constexpr const char* kUsage =
    "usage: instrument-sim [options]\n"
    "  --sensor-class N      100 (default) or 110\n"
    "  --uncalibrated        wavelength coefficients of an uncalibrated instrument\n"
    "  --param NAME=TEXT     the reply text of a parameter, e.g. --param PARA:TINT=25\n"
    "  --time-scale X        multiply every measurement wait by X (default 1, 0 = at once)\n"
    "  --trigger-every MS    send a trigger notice every MS milliseconds in trigger mode\n"
    "  --echo                print every line received to standard error\n"
    "  --fault KIND          once, for the next reply it applies to (repeatable):\n"
    "                        nak | silence | ack-bel | block-count=N | length-header=N |\n"
    "                        enqs=N | stray=BYTE | unplug-in-frame=N\n"
    "                        (stray=BYTE follows the next frame fetched in trigger mode)\n"
    "  --refuse-after M:N    answer the N single measurements after the first M with NAK\n";

// Reads the whole of `text` as a number or gives none: empty text, trailing characters and values
// that T cannot hold are all refused. A 0x prefix overrides `base`, so "0x15" gives 21, while
// "25ms" gives none and so does "300" for a std::uint8_t.
template <typename T>
std::optional<T> number(std::string_view text, int base = 10) {
    T v{};
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
    if (ec != std::errc() || ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return v;
}

std::optional<double> real(std::string_view text) {
    double v = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The negated comparison also refuses NaN, which std::from_chars accepts as text and which `v
    // < 0` would let through.
    if (ec != std::errc() || ptr != text.data() + text.size() || !(v >= 0)) {
        return std::nullopt;
    }
    return v;
}

int usage_error(const std::string& message) {
    std::fprintf(stderr, "instrument-sim: %s\n%s", message.c_str(), kUsage);
    return 2;
}

// What the command line asked for, gathered before the simulator exists and applied to it
// afterwards. A repeated single-valued option keeps its last value; `params` and `faults` keep
// every entry in the order given.
struct Options {
    int sensor_class = 100;
    bool uncalibrated = false;
    std::vector<std::pair<std::string, std::string>> params;
    double time_scale = 1.0;
    // Empty when no triggers are wanted; the parser refuses 0, so a stored interval is at least 1.
    std::optional<unsigned> trigger_every_ms;
    bool echo = false;
    std::vector<std::string> faults;
    // M, the single measurements to let through, then N, the number to refuse after them.
    std::optional<std::pair<int, int>> refuse_after;
};

// Applies one --fault; false for an unknown kind or a bad number.
bool apply_fault(const std::string& fault, InstrumentSim& sim, MeasurementSim& meas) {
    // "enqs=3" splits into the kind "enqs" and the value "3". Without a '=', `eq` is npos and
    // substr keeps the whole text as the kind.
    const auto eq = fault.find('=');
    const std::string kind = fault.substr(0, eq);
    const std::string_view value =
        eq == std::string::npos ? std::string_view{} : std::string_view(fault).substr(eq + 1);
    // The kinds without a value insist that no '=' was given, so "nak=1" falls through to the
    // final else and is refused.
    if (kind == "nak" && eq == std::string::npos) {
        sim.inject(InstrumentSim::Fault::nak());
    } else if (kind == "silence" && eq == std::string::npos) {
        sim.inject(InstrumentSim::Fault::silence());
    } else if (kind == "ack-bel" && eq == std::string::npos) {
        meas.ack_bel_together();
    } else if (kind == "block-count") {
        // A missing value arrives here as empty text, which number() refuses, as it does 70000,
        // too large for 16 bits.
        auto n = number<std::uint16_t>(value);
        if (!n) {
            return false;
        }
        meas.block_byte_count(*n);
    } else if (kind == "length-header") {
        auto n = number<std::uint16_t>(value);
        if (!n) {
            return false;
        }
        meas.length_header(*n);
    } else if (kind == "enqs") {
        auto n = number<std::uint16_t>(value);
        if (!n) {
            return false;
        }
        meas.enqs_before_header(*n);
    } else if (kind == "stray") {
        // std::from_chars reads a std::uint8_t as a number and not as a character, so "7" means
        // the byte 0x07, not the digit's own code 0x37.
        auto b = number<std::uint8_t>(value);
        if (!b) {
            return false;
        }
        // Sent at once it would reach no host: opening a port discards what is waiting.
        meas.stray_after_frame(*b);
    } else if (kind == "unplug-in-frame") {
        auto n = number<std::size_t>(value);
        if (!n) {
            return false;
        }
        meas.unplug_in_frame(*n);
    } else {
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument and moves `i` past it, so the loop doesn't read it again as an
        // option. It is taken even when it starts with dashes: in "--param --echo", "--echo" is
        // the value, and is then refused for lacking a '='.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) {
                return std::nullopt;
            }
            return std::string(argv[++i]);
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--sensor-class") {
            auto v = value();
            auto n = v ? number<int>(*v) : std::nullopt;
            if (!n || (*n != 100 && *n != 110)) {
                return usage_error("--sensor-class takes 100 or 110");
            }
            opt.sensor_class = *n;
        } else if (arg == "--uncalibrated") {
            opt.uncalibrated = true;
        } else if (arg == "--param") {
            auto v = value();
            // Splits at the first '=', so the text may hold more of them or be empty; only an
            // empty name is refused.
            const auto eq = v ? v->find('=') : std::string::npos;
            if (!v || eq == std::string::npos || eq == 0) {
                return usage_error("--param takes NAME=TEXT");
            }
            opt.params.emplace_back(v->substr(0, eq), v->substr(eq + 1));
        } else if (arg == "--time-scale") {
            auto v = value();
            auto x = v ? real(*v) : std::nullopt;
            if (!x) {
                return usage_error("--time-scale takes a number of at least 0");
            }
            opt.time_scale = *x;
        } else if (arg == "--trigger-every") {
            auto v = value();
            auto n = v ? number<unsigned>(*v) : std::nullopt;
            if (!n || *n == 0) {
                return usage_error("--trigger-every takes a positive number of milliseconds");
            }
            opt.trigger_every_ms = *n;
        } else if (arg == "--echo") {
            opt.echo = true;
        } else if (arg == "--refuse-after") {
            auto v = value();
            // `colon` is npos when the value is missing too, so the next two lines touch `v` only
            // when it holds something. "3:2" gives 3 and 2; "3:2:1" fails because "2:1" isn't a
            // number.
            const auto colon = v ? v->find(':') : std::string::npos;
            auto m = colon != std::string::npos ? number<int>(v->substr(0, colon)) : std::nullopt;
            auto n = colon != std::string::npos ? number<int>(v->substr(colon + 1)) : std::nullopt;
            if (!m || !n || *m < 0 || *n < 0) {
                return usage_error("--refuse-after takes M:N, two counts");
            }
            opt.refuse_after = std::pair{*m, *n};
        } else if (arg == "--fault") {
            auto v = value();
            if (!v) {
                return usage_error("--fault takes a kind");
            }
            // Stored unchecked, since apply_fault needs the simulator objects to act on it.
            opt.faults.push_back(*v);
        } else {
            return usage_error("unknown option " + arg);
        }
    }

    // Signals are taken synchronously in the loop below, so block them before any thread starts.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    // New threads inherit this mask. A stop signal that arrives during the setup stays pending
    // until the first sigtimedwait below collects it.
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    InstrumentSim sim;
    MeasurementSim::use_sensor_class(sim, opt.sensor_class);
    if (opt.uncalibrated) {
        MeasurementSim::use_uncalibrated(sim);
    }
    for (const auto& [name, text] : opt.params) {
        sim.set_param(name, text);
    }
    // Built after `sim`, which it is given, and so destroyed before it.
    MeasurementSim meas(sim, {opt.time_scale});
    for (const auto& fault : opt.faults) {
        // A known kind with a bad number ends here as well, before any port path has been printed.
        if (!apply_fault(fault, sim, meas)) {
            return usage_error("unknown fault " + fault);
        }
    }

    if (opt.refuse_after) {
        meas.replace_single_after(opt.refuse_after->first, {0x15}, opt.refuse_after->second);
    }

    std::printf("%s\n", sim.port_path().c_str());
    // Standard output is buffered in full when it is a pipe, so without the flush a waiting test
    // would not see the path while the loop runs.
    std::fflush(stdout);

    using Clock = std::chrono::steady_clock;
    // Already due, so the first trigger comes on the first pass and not one interval later.
    auto next_trigger = Clock::now();
    std::size_t echoed = 0;
    for (;;) {
        // Five milliseconds, which paces the loop: sigtimedwait returns -1 when no signal came in
        // that time, and the pass goes on to triggers and echo. Intervals shorter than this are
        // stretched to about one trigger a pass.
        timespec tick{0, 5'000'000};
        const int sig = sigtimedwait(&stop_signals, nullptr, &tick);
        if (sig == SIGINT || sig == SIGTERM) {
            break;
        }
        if (opt.trigger_every_ms) {
            const auto now = Clock::now();
            if (now >= next_trigger) {
                meas.trigger();
                // Counted from now and not from the missed due time, so a late pass delays the
                // later triggers instead of causing a burst.
                next_trigger = now + std::chrono::milliseconds(*opt.trigger_every_ms);
            }
        }
        if (opt.echo) {
            // `echoed` counts the lines already printed, so each pass prints only the new tail;
            // this relies on the transcript only growing.
            const auto lines = sim.transcript();
            for (; echoed < lines.size(); ++echoed) {
                std::fprintf(stderr, "received: %s\n", lines[echoed].c_str());
            }
        }
    }
    return 0;
}
