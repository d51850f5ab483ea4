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

// Opens the named port and prepares the instrument behind it: read time-out 1320 ms, any partial
// line ended, trigger off, input cleared, PARA:TRSL 1. Only PARA:TRSL is cached afterwards.
Result<Spectrometer> open_port(const std::string& port_name, bool verbose);

// The preparation's clearing of the input waits the prepared port's read time-out of 1320 ms
// for a last byte, which outlasts a slow instrument's answers to the preparation's first lines.
// A test whose simulated instrument can tell when it has answered every line sent to it need not
// wait that long: it sets a function that the preparation calls with the port's name once those
// lines are sent, which waits until their answers are in and returns how long the clearing then
// waits for a last byte, or nothing for the read time-out. It applies to every opening in the
// process; unset (the program's case), none is called. The read time-out is 1320 ms again once
// the input is clear.
using AnswersWait = std::optional<std::uint32_t> (*)(const std::string& port_name);
void set_opening_answers_wait(AnswersWait wait);
AnswersWait opening_answers_wait();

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
