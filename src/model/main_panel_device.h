#pragma once

// The application's side of the instrument connection: finding and preparing the instrument,
// naming it, keeping its settings in step with the window and taking one spectrum.

#include <optional>
#include <string>
#include <utility>

#include "rask/blocking.h"
#include "rask/error.h"

namespace tarmel {

struct App;

// Finds the instrument through the App's port lister, resets it, opens it again, puts it into
// the state the program relies on and fits the axes and band limits to it. The pause after the
// reset goes through the App's clock. Without a port lister no instrument can be found.
rask::Result<rask::Spectrometer> connect_device(App& app);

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
