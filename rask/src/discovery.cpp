/*
 * Turns a port name, a device name, both or neither into a ready Spectrometer. The routes through
 * `open` differ in how they pick a port, then share two stages: `open_port` quiets the line and
 * sets the transfer up, and `finish_opening` reads the parameters and adjusts the rows of one
 * sensor class. The port list is fetched only when no port name is given. The one shared state is
 * the atomic wait hook, which is consulted while the input is drained.
 */
#include "rask/discovery.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "rask/header.h"
#include "rask/parameters.h"
#include "rask/serial.h"
#include "textbase/ascii.h"

namespace rask {

bool is_matching_port(const PortInfo& port) {
    // The order of the tests matters: `port.usb` is dereferenced only after it is known to hold
    // ids.
    return port.port_type == PortType::Usb && port.usb.has_value() &&
           port.usb->vid == kSpectrometerVid && port.usb->pid == kSpectrometerPid;
}

std::optional<PortInfo> first_matching_port(std::span<const PortInfo> ports) {
    const auto it = std::find_if(ports.begin(), ports.end(), is_matching_port);
    if (it == ports.end()) {
        return std::nullopt;
    }
    // Returns a copy, so the result does not depend on the caller's span staying alive.
    return *it;
}

namespace {

// Atomic, so the hook may be replaced on one thread while another opens a port. Null means that no
// port gets a special wait.
std::atomic<AnswersWait> answers_wait{nullptr};

// Clears the input, waiting for a last byte as long as the answers wait says when one is set.
Result<void> drain_input(Spectrometer& dev, const std::string& port_name) {
    // Loaded once into a local, so the null test and the call below use the same hook even if it
    // is replaced in between.
    const AnswersWait wait = opening_answers_wait();
    const std::optional<std::uint32_t> drain = wait ? wait(port_name) : std::nullopt;
    if (!drain) {
        return dev.clear_input();
    }
    if (auto r = dev.set_read_timeout(*drain); !r) {
        return r;
    }
    // The result is held back so that the default time-out returns even when clearing failed. If
    // both fail, the error of the restore is the one reported.
    auto cleared = dev.clear_input();
    if (auto r = dev.set_read_timeout(kDefaultReadTimeoutMs); !r) {
        return r;
    }
    return cleared;
}

}  // namespace

void set_opening_answers_wait(AnswersWait wait) {
    answers_wait = wait;
}

AnswersWait opening_answers_wait() {
    return answers_wait;
}

Result<Spectrometer> open_port(const std::string& port_name, bool verbose) {
    auto port = open_serial_port(port_name);
    if (!port) {
        return std::unexpected(std::move(port.error()));
    }
    // From here on, returning an error drops the instrument and so closes its port.
    Spectrometer dev(std::move(*port), verbose, port_name);
    if (auto r = dev.set_read_timeout(kDefaultReadTimeoutMs); !r) {
        return std::unexpected(std::move(r.error()));
    }
    // A lone CR ends whatever partial line the instrument may still hold.
    if (auto r = dev.send("\r"); !r) {
        return std::unexpected(std::move(r.error()));
    }
    // Sent without waiting for an ACK, because stale bytes may still be ahead of it in the input.
    // The drain that follows discards them, and the setting after it then starts on a cleared
    // input.
    if (auto r = dev.p().trig().set_no_ack(0); !r) {
        return std::unexpected(std::move(r.error()));
    }
    if (auto r = drain_input(dev, port_name); !r) {
        return std::unexpected(std::move(r.error()));
    }
    if (auto r = dev.p().trsl().set(1); !r) {
        return std::unexpected(std::move(r.error()));
    }
    return dev;
}

std::optional<Spectrometer> find_port_by_name(std::span<const PortInfo> ports,
                                              std::string_view device_name, bool verbose) {
    // A port that cannot be opened, or whose name cannot be read, is passed over without an error,
    // so an empty result covers those cases too. A device with another name is dropped at the end
    // of its turn, before the next port is opened.
    for (const auto& port : ports) {
        if (!is_matching_port(port)) {
            continue;
        }
        auto dev = open_port(port.port_name, verbose);
        if (!dev) {
            continue;
        }
        auto name = dev->p().id_device().get_cached();
        if (name && textbase::ascii::equal_ignoring_case(*name, device_name)) {
            return std::move(*dev);
        }
    }
    return std::nullopt;
}

namespace {

// The steps every way of opening shares once the port is prepared.
Result<Spectrometer> finish_opening(Spectrometer dev) {
    if (auto r = read_all(dev); !r) {
        return std::unexpected(std::move(r.error()));
    }
    auto sens = dev.p().sens().get_cached();
    if (!sens) {
        return std::unexpected(std::move(sens.error()));
    }
    // The two settings must agree: 64 rows, numbered 0 to 63.
    if (*sens == 110) {
        if (auto r = dev.p().rowcount().set(64); !r) {
            return std::unexpected(std::move(r.error()));
        }
        if (auto r = dev.p().rowran().set(U16Pair{0, 63}); !r) {
            return std::unexpected(std::move(r.error()));
        }
    }
    return dev;
}

}  // namespace

Result<Spectrometer> open(PortLister& lister, const std::optional<std::string>& port_name,
                          const std::optional<std::string>& device_name, bool verbose) {
    // A named port is opened directly: the lister is not asked and the VID/PID test is not
    // applied. A device name given as well acts as a check on that port, not as a search.
    if (port_name) {
        auto dev = open_port(*port_name, verbose);
        if (!dev) {
            return dev;
        }
        if (device_name) {
            auto name = dev->p().id_device().get_cached();
            if (!name) {
                return std::unexpected(std::move(name.error()));
            }
            if (!textbase::ascii::equal_ignoring_case(*name, *device_name)) {
                return fail("Device name not found on given port");
            }
        }
        return finish_opening(std::move(*dev));
    }
    auto ports = lister.available_ports();
    if (!ports) {
        // The lister reports a plain string; it becomes an Error here and ends up as the cause
        // under the outer message.
        return std::unexpected(Error(ports.error()).context("No `available_ports()`"));
    }
    if (device_name) {
        auto dev = find_port_by_name(*ports, *device_name, verbose);
        if (!dev) {
            return fail("Device name not found among appropriate ports.");
        }
        return finish_opening(std::move(*dev));
    }
    auto port = first_matching_port(*ports);
    if (!port) {
        return std::unexpected(Error("No ports of appropriate VID/PID", ErrorKind::NotFound));
    }
    auto dev = open_port(port->port_name, verbose);
    if (!dev) {
        return dev;
    }
    return finish_opening(std::move(*dev));
}

Result<Spectrometer> open(const std::optional<std::string>& port_name,
                          const std::optional<std::string>& device_name, bool verbose) {
    SystemPortLister lister;
    return open(lister, port_name, device_name, verbose);
}

}  // namespace rask
