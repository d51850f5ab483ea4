#include "rask/discovery.h"

#include <algorithm>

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

}  // namespace rask
