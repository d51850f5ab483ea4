#include "rask/discovery.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "rask/header.h"
#include "rask/parameters.h"
#include "rask/serial.h"

namespace rask {

bool is_matching_port(const PortInfo& port) {
    return port.port_type == PortType::Usb && port.usb.has_value() &&
           port.usb->vid == kSpectrometerVid && port.usb->pid == kSpectrometerPid;
}

std::optional<PortInfo> first_matching_port(std::span<const PortInfo> ports) {
    const auto it = std::find_if(ports.begin(), ports.end(), is_matching_port);
    if (it == ports.end()) {
        return std::nullopt;
    }
    return *it;
}

bool eq_ignore_ascii_case(std::string_view a, std::string_view b) {
    auto fold = [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return fold(x) == fold(y); });
}

namespace {

// Milliseconds, or -1 while unset.
std::atomic<std::int64_t> drain_timeout_ms{-1};

// Clears the input, waiting the drain time-out instead of the read time-out when one is set.
Result<void> drain_input(Spectrometer& dev) {
    const std::optional<std::uint32_t> drain = opening_drain_timeout();
    if (!drain) {
        return dev.clear_input();
    }
    if (auto r = dev.set_read_timeout(*drain); !r) {
        return r;
    }
    auto cleared = dev.clear_input();
    if (auto r = dev.set_read_timeout(kDefaultReadTimeoutMs); !r) {
        return r;
    }
    return cleared;
}

}  // namespace

void set_opening_drain_timeout(std::optional<std::uint32_t> millis) {
    drain_timeout_ms = millis ? static_cast<std::int64_t>(*millis) : -1;
}

std::optional<std::uint32_t> opening_drain_timeout() {
    const std::int64_t ms = drain_timeout_ms;
    if (ms < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(ms);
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
    if (auto r = dev.p().trig().set_no_ack(0); !r) {
        return std::unexpected(std::move(r.error()));
    }
    if (auto r = drain_input(dev); !r) {
        return std::unexpected(std::move(r.error()));
    }
    if (auto r = dev.p().trsl().set(1); !r) {
        return std::unexpected(std::move(r.error()));
    }
    return dev;
}

std::optional<Spectrometer> find_port_by_name(std::span<const PortInfo> ports,
                                              std::string_view device_name, bool verbose) {
    for (const auto& port : ports) {
        if (!is_matching_port(port)) {
            continue;
        }
        auto dev = open_port(port.port_name, verbose);
        if (!dev) {
            continue;
        }
        auto name = dev->p().id_device().get_cached();
        if (name && eq_ignore_ascii_case(*name, device_name)) {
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
            if (!eq_ignore_ascii_case(*name, *device_name)) {
                return fail("Device name not found on given port");
            }
        }
        return finish_opening(std::move(*dev));
    }
    auto ports = lister.available_ports();
    if (!ports) {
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
