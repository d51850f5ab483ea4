#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>

#include "model/load_file.h"
#include "model/traces.h"
#include "model/x_axes.h"
#include "model/y_modes.h"

namespace tarmel {

// The Load Data page's state: the imported file, its traces and axes, and the display settings.
struct ImportedData {
    std::filesystem::path file_path;
    LoadedFile file;
    TraceStore traces;
    YModes y_modes;
    XAxes x_axes;
    XAxes plot_x_axes;
    std::string status_text;
    // Frame-clock seconds of the last import result.
    double loaded_at = -std::numeric_limits<double>::infinity();
    std::int32_t target_range_percent = 0;
    bool import_settings = true;
    bool has_background = false;
    bool has_reference = false;
    bool show_target_range = true;
    bool load_failed = false;
    bool has_wavelength = true;
};

// The start-up state: no file, empty hidden traces, default y modes, axes over 2048 zeros.
ImportedData new_imported_data();

}  // namespace tarmel
