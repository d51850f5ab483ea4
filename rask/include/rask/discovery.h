#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "rask/blocking.h"
#include "rask/error.h"
#include "rask/ports.h"

namespace rask {

// True for a USB port carrying the spectrometer's vendor and product ids.
bool is_matching_port(const PortInfo& port);

// The first USB port with the spectrometer's ids, in list order; ports of other types are passed
// over.
std::optional<PortInfo> first_matching_port(std::span<const PortInfo> ports);

// Device names compare like this: same length, bytes equal after folding A-Z to a-z.
bool eq_ignore_ascii_case(std::string_view a, std::string_view b);

// Opens the named port and prepares the instrument behind it: read time-out 1320 ms, any partial
// line ended, trigger off, input cleared, PARA:TRSL 1. Only PARA:TRSL is cached afterwards.
Result<Spectrometer> open_port(const std::string& port_name, bool verbose);

// How long the preparation's clearing of the input waits for a last byte. Unset (the program's
// case), it waits the prepared port's read time-out of 1320 ms, which outlasts a slow
// instrument's answers to the preparation's first lines. Tests whose simulated instrument answers
// at once set it short: it applies to every opening in the process, and the read time-out is
// 1320 ms again once the input is clear.
void set_opening_drain_timeout(std::optional<std::uint32_t> millis);
std::optional<std::uint32_t> opening_drain_timeout();

// The first matching port whose instrument answers with `device_name` (letter case aside), opened
// and prepared. Ports that cannot be opened or do not answer are passed over.
std::optional<Spectrometer> find_port_by_name(std::span<const PortInfo> ports,
                                              std::string_view device_name, bool verbose);

// Finds, opens and prepares the spectrometer and fills its whole parameter cache. Without a port
// name the port comes from `lister`: the first matching port, or with a device name the first
// matching port whose instrument has that name. Every failure closes the port again.
Result<Spectrometer> open(PortLister& lister, const std::optional<std::string>& port_name,
                          const std::optional<std::string>& device_name, bool verbose);

// The same with the machine's own port list.
Result<Spectrometer> open(const std::optional<std::string>& port_name,
                          const std::optional<std::string>& device_name, bool verbose);

}  // namespace rask
