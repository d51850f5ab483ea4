#pragma once

// The program around the App: log file and panic records, the window icon, the App built once
// inside the toolkit's window host, and the window commands of each frame (title-bar buttons,
// full screen, closing). `tarmel` and the test harness `tarmel-harness` both run this; they
// differ only in where instrument ports come from and in what the harness does after each frame.

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "rask/ports.h"
#include "ui/ico.h"

struct GLFWwindow;

namespace tarmel {

struct ProgramOptions {
    // Where the instrument is looked for.
    std::shared_ptr<rask::PortLister> port_lister;
    // Called after each frame has been built, before it is rendered (test tooling reads the
    // toolkit layer's item log and the window's state here).
    std::function<void(GLFWwindow*)> after_frame;
    // Records every widget of a frame in the toolkit layer's item log.
    bool record_items = false;
    // Where the weekly update check fetches the release list; empty: the address chosen at build
    // time.
    std::string release_list_url;
};

// The window icon decoded from the embedded ICO, as the 128 × 128 RGBA image the window is given.
std::expected<ui::RgbaImage, std::string> window_icon();

// Runs the program until its window closes; the process's exit status.
int run_program(const ProgramOptions& options);

}  // namespace tarmel
