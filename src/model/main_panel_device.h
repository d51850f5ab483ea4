#pragma once

// The application's side of the instrument connection: finding and preparing the instrument,
// naming it, keeping its settings in step with the window and taking one spectrum.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "rask/blocking.h"
#include "rask/error.h"

namespace tarmel {

struct App;

// How long an instrument may take to come back from its reset, and the pause between the
// attempts to reopen it meanwhile.
inline constexpr std::chrono::seconds kResetAllowance{10};
inline constexpr std::chrono::milliseconds kReopenPause{500};

// Finds the instrument through the App's port lister, resets it, opens it again, puts it into
// the state the program relies on and fits the axes and band limits to it. After the reset the
// instrument is reopened, without another reset, until it answers or kResetAllowance has passed
// since the reset; every pause goes through the App's clock. An instrument whose pixel count no
// frame can carry is refused before the reset, and its port (App.refused_ports) is passed over
// until it has left the port list. Without a port lister no instrument can be found.
rask::Result<rask::Spectrometer> connect_device(App& app);

// One connection attempt as the program makes it at start and in every frame without an
// instrument: `connect_device`, then `identify_device` into App.device_id and
// App.has_calibration. A failure is logged with `log_device_error`. Returns false when no
// instrument port was there to try, an attempt that costs no time.
bool connect_and_identify(App& app);

// The record of a failed exchange with the instrument: "{what}: {error}", followed by the
// error's inner messages, escaped as the log escapes every text from outside.
std::string device_error_text(std::string_view what, const rask::Error& error);

// Writes the warn record `device_error_text` unless it is the last one written, so a repeating
// error is written once. The plain absence of any instrument port writes nothing here (the
// frame's absence record covers it) and, like a successful connection, lets the next error be
// written again. While a run waits for its instrument nothing is written: the record of the
// failure that holds the run covers the attempts that follow.
void log_device_error(App& app, std::string_view what, const rask::Error& error);

// The instrument's name and whether it carries a wavelength calibration; no result when the
// name cannot be read.
std::optional<std::pair<std::string, bool>> identify_device(rask::Spectrometer& rask);

// Sends exposure, averages, gain and offset where they differ from the instrument's cached
// values. Exposure and averages are first brought into their allowed ranges in the App, so
// nothing outside them reaches the instrument. Does nothing without an instrument.
rask::Result<void> sync_device_settings(App& app);

// Brings exposure and both average counts into their allowed ranges (a NaN exposure takes the
// lower bound). Values imported from a file or typed elsewhere pass through here before they
// are sent.
void clamp_device_settings(App& app);

// Synchronises the settings, then takes one spectrum into App.latest_spectrum. Without an
// instrument it succeeds and changes nothing.
rask::Result<void> measure_spectrum(App& app);

// The latest spectrum, if any, becomes the Reference.
void store_reference(App& app);

// The duration as the log lines show it: "12.4ms", "2.0024s", "250µs", "800ns".
std::string duration_debug_text(const rask::Duration& d);

}  // namespace tarmel
