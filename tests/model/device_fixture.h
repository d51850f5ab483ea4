#pragma once

// An App wired to a simulated instrument on a pseudo-terminal and a fake clock. The simulator
// gets a measuring side of its own here: single spectra, bursts, externally triggered frames
// and the reset, with frames whose samples tell frame and pixel apart.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "fake_clock.h"
#include "instrument_sim.h"
#include "model/app.h"
#include "rask/ports.h"

namespace tarmel::testing {

inline constexpr std::uint8_t kAckByte = 0x06;
inline constexpr std::uint8_t kBelByte = 0x07;
inline constexpr std::uint8_t kEnqByte = 0x05;

// How the instrument answers "meas:dark" while it is faulty.
enum class DarkFault {
    Nak,             // NAK instead of ACK
    Text,            // a text line instead of ACK
    Garbage,         // bytes that are no reply header instead of ACK
    Silence,         // nothing at all
    AckBelTogether,  // ACK, BEL and the block in one piece, read as one unsolicited block
};

class MeasuringInstrument {
  public:
    MeasuringInstrument() {
        sim.on_command("meas:dark", [this](InstrumentSim::Reply& r, std::string_view) {
            std::vector<std::uint8_t> head{kBelByte};
            auto frame = next_frames(1);
            put_u16(head, static_cast<std::uint16_t>(frame.size()));
            head.insert(head.end(), frame.begin(), frame.end());
            if (dark_faults_left > 0) {
                --dark_faults_left;
                answer_faulty(r, head);
                return;
            }
            // The instrument rings only after its measurement time, which a real measurement
            // makes long enough for the host to read the ACK alone; on a loaded machine the
            // host may be slower than the simulated time, so its read is waited for.
            r.ack();
            sim.wait_until_host_read(std::chrono::milliseconds(2000));
            std::this_thread::sleep_for(measurement_time());
            r.write(head);
        });
        sim.on_command("meas:cont:dark", [this](InstrumentSim::Reply& r, std::string_view args) {
            std::uint64_t count = 0;
            const auto blank = args.find(' ');
            const std::string_view text = args.substr(blank + 1);
            std::from_chars(text.data(), text.data() + text.size(), count);
            r.ack();
            r.write(next_frames(count));
        });
        // Switching to trigger function (PARA:FUNC 1) is where the captures start; the first
        // trigger follows its acknowledgement, each further one follows the previous frame.
        sim.on_command("PARA:FUNC", [this](InstrumentSim::Reply& r, std::string_view args) {
            sim.set_param("PARA:FUNC", std::string(args.substr(0, args.find(' '))));
            std::vector<std::uint8_t> out{kAckByte};
            if (args.starts_with("1") && triggers_left > 0) {
                out.push_back(kEnqByte);
            }
            r.write(out);
        });
        sim.on_command("fetch:light", [this](InstrumentSim::Reply& r, std::string_view) {
            auto frame = next_frames(1);
            std::vector<std::uint8_t> out;
            put_u16(out, static_cast<std::uint16_t>(frame.size()));
            out.insert(out.end(), frame.begin(), frame.end());
            if (--triggers_left > 0) {
                out.push_back(kEnqByte);
            }
            r.write(out);
        });
        sim.on_command("RST", [](InstrumentSim::Reply& r, std::string_view) { r.ack(); });
    }

    static std::uint16_t sample(std::uint64_t frame, std::size_t pixel) {
        return static_cast<std::uint16_t>(frame * 4096 + pixel);
    }

    std::size_t pixels() const {
        std::size_t n = 0;
        const std::string text = sim.param("PARA:PIXEL").value_or("0");
        std::from_chars(text.data(), text.data() + text.size(), n);
        return n;
    }

    // (PARA:TINT + 2.5 ms) x PARA:AVER, capped so that tests stay quick.
    std::chrono::microseconds measurement_time() const {
        const double tint = std::stod(sim.param("PARA:TINT").value_or("10"));
        const double aver = std::stod(sim.param("PARA:AVER").value_or("1"));
        const double ms = std::clamp((tint + 2.5) * aver, 1.0, 20.0);
        return std::chrono::microseconds(static_cast<std::int64_t>(ms * 1000.0));
    }

    // The lines received, without the queries the host makes while opening.
    std::vector<std::string> commands() const {
        std::vector<std::string> out;
        for (auto& line : sim.transcript()) {
            if (!line.ends_with("?")) {
                out.push_back(line);
            }
        }
        return out;
    }

    std::atomic<int> triggers_left{0};
    // The next this many "meas:dark" get `dark_fault` as their answer.
    std::atomic<int> dark_faults_left{0};
    std::atomic<DarkFault> dark_fault{DarkFault::Nak};

  private:
    void answer_faulty(InstrumentSim::Reply& r, std::vector<std::uint8_t> bel_and_block) {
        switch (dark_fault.load()) {
            case DarkFault::Nak:
                r.nak();
                return;
            case DarkFault::Text:
                r.text("ERROR");
                return;
            case DarkFault::Garbage:
                r.write(std::vector<std::uint8_t>{0x41, 0x42, 0x43});
                return;
            case DarkFault::Silence:
                return;
            case DarkFault::AckBelTogether:
                bel_and_block.insert(bel_and_block.begin(), kAckByte);
                r.write(bel_and_block);
                return;
        }
    }
    static void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
        out.push_back(static_cast<std::uint8_t>(v & 0xff));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    std::vector<std::uint8_t> next_frames(std::uint64_t count) {
        std::vector<std::uint8_t> out;
        const std::size_t n = pixels();
        for (std::uint64_t f = 0; f < count; ++f, ++frames_sent_) {
            for (std::size_t i = 0; i < n; ++i) {
                put_u16(out, sample(frames_sent_, i));
            }
        }
        return out;
    }
    std::uint64_t frames_sent_ = 0;

  public:
    // Last, so that its serving thread stops before the state its handlers use goes away.
    InstrumentSim sim;
};

// Fake clock and a port list that shows the simulator (when one is given) as the instrument's
// USB port.
struct TestServices {
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<rask::FixedPortLister> ports = std::make_shared<rask::FixedPortLister>();

    void show(const InstrumentSim* sim) {
        if (sim) {
            ports->set_ports({rask::PortInfo::usb_port(sim->port_path())});
        } else {
            ports->set_ports({});
        }
    }

    Services services() const {
        Services s;
        s.clock = clock;
        s.port_lister = ports;
        // Nothing is saved by these tests; the save options only need a folder to start from.
        s.documents_dir = std::filesystem::temp_directory_path();
        return s;
    }

    App app() const { return App::create(services()); }
};

// The counts the simulator sends as frame `frame`, as the App keeps them.
inline Spectrum expected_spectrum(std::uint64_t frame, std::size_t pixels = 2048) {
    Spectrum s(pixels);
    for (std::size_t i = 0; i < pixels; ++i) {
        s[i] = MeasuringInstrument::sample(frame, i);
    }
    return s;
}

}  // namespace tarmel::testing
