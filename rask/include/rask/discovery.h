#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "rask/ports.h"

namespace rask {

// True for a USB port carrying the spectrometer's vendor and product ids.
bool is_matching_port(const PortInfo& port);

// The first USB port with the spectrometer's ids, in list order; ports of other types are passed
// over.
std::optional<PortInfo> first_matching_port(std::span<const PortInfo> ports);

// Device names compare like this: same length, bytes equal after folding A-Z to a-z.
bool eq_ignore_ascii_case(std::string_view a, std::string_view b);

}  // namespace rask
