#pragma once

// An App wired to the simulated instrument on a pseudo-terminal and a fake clock.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>

#include "fake_clock.h"
#include "measurement_sim.h"
#include "model/app.h"
#include "rask/ports.h"
#include "temp_folder.h"

namespace tarmel::testing {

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
        s.documents_dir = process_temp_folder().path();
        return s;
    }

    App app() const { return App::create(services()); }
};

// The counts the simulator sends as frame `frame`, as the App keeps them.
inline Spectrum expected_spectrum(std::uint64_t frame, std::size_t pixels = 2048) {
    const auto samples = MeasurementSim::frame(frame, pixels);
    return Spectrum(samples.begin(), samples.end());
}

}  // namespace tarmel::testing
