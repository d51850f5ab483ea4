#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <span>
#include <string>

#include "model/load_file.h"
#include "model/revision.h"
#include "model/traces.h"
#include "model/x_axes.h"
#include "model/y_modes.h"

namespace tarmel {

struct ImportedData;

// One line of the loaded file as the Load Data plot draws it: y values paired with x values up
// to the shorter of the two, nothing when `y` is absent. `revision` changes whenever the values
// of either do.
struct ShownLine {
    std::span<const double> x;
    std::optional<std::span<const double>> y;
    std::uint64_t revision = 0;
};

// The loaded file's lines in the page's trace mode and x unit: its Background and Reference as
// stored, the traces converted from the file's trace mode, and the target-range lines of the
// selected trace. A file may hold millions of values a row, so a conversion is made once per
// import and per change of mode, selection or percentage, and kept while nothing it was made
// from changes, instead of in every frame. Values shown as stored are read where they lie.
class ImportedLines {
  public:
    ImportedLines() = default;
    // A copy starts empty: the values it would point at belong to the original.
    ImportedLines(const ImportedLines&) {}
    ImportedLines& operator=(const ImportedLines&) {
        *this = ImportedLines();
        return *this;
    }
    ImportedLines(ImportedLines&&) = default;
    ImportedLines& operator=(ImportedLines&&) = default;

    // Brings the lines up to date with `imported`: the shown traces, and the selected trace and
    // its target-range lines while those are shown, are converted again when anything they
    // depend on changed; conversions no longer needed are dropped.
    void update(const ImportedData& imported);

    const ShownLine& background() const { return background_.line; }
    const ShownLine& reference() const { return reference_.line; }
    // Trace `index` (0 to 4) in the shown mode; absent when it is not shown, holds no data, its
    // conversion lacks a row, or the file's trace mode is none of the three.
    const ShownLine& trace(std::size_t index) const;
    // The selected trace shifted by ± the target-range percentage; absent when the target-range
    // lines are hidden or the selected trace has no values in the shown mode.
    const ShownLine& shifted_up() const { return shifted_up_.line; }
    const ShownLine& shifted_down() const { return shifted_down_.line; }

    // How many arrays of values have been computed so far (conversions and shifts).
    std::uint64_t computed_arrays() const { return computed_; }

  private:
    // Where some values lie: replaced values lie elsewhere or come with a new import revision.
    struct Source {
        std::uint64_t import_revision = 0;
        const double* data = nullptr;
        std::size_t size = 0;
        bool present = false;
        bool operator==(const Source&) const = default;
    };
    struct ConversionInputs {
        Source trace, background, reference;
        std::optional<YMode> stored;
        YMode shown = YMode::Raw;
        bool operator==(const ConversionInputs&) const = default;
    };
    struct Converted {
        std::optional<ConversionInputs> inputs;  // none: nothing held
        std::optional<Spectrum> owned;           // the values when they are not the trace's own
        std::optional<std::span<const double>> values;
        std::uint64_t revision = 0;
    };
    struct ShiftInputs {
        std::uint64_t values_revision = 0;
        std::int32_t percent = 0;
        bool operator==(const ShiftInputs&) const = default;
    };

    // A shown line and what it was last paired from.
    struct Placed {
        ShownLine line;
        std::uint64_t x_revision = 0, y_revision = 0;
    };

    void convert(Converted& slot, const ConversionInputs& inputs, const ImportedData& imported,
                 std::size_t index);
    // Pairs `y` (values of `y_revision`) with the current x values.
    void place(Placed& placed, std::optional<std::span<const double>> y, std::uint64_t y_revision);

    std::span<const double> x_;
    std::uint64_t x_revision_ = 0;
    Source x_source_;  // each unit's values lie apart
    Source background_source_, reference_source_;
    std::uint64_t background_revision_ = 0, reference_revision_ = 0;

    std::array<Converted, kTraceCount> converted_;
    std::optional<ShiftInputs> shift_inputs_;
    Spectrum up_, down_;
    std::uint64_t shift_revision_ = 0;

    Placed background_, reference_, shifted_up_, shifted_down_;
    std::array<Placed, kTraceCount> traces_;
    std::uint64_t computed_ = 0;
};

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
    // Renewed whenever the file, its traces or its x axes are replaced.
    std::uint64_t revision = new_revision();
    // The file's lines as last drawn; `ImportedLines::update` brings them up to date.
    ImportedLines lines;
};

// The start-up state: no file, empty hidden traces, default y modes, axes over 2048 zeros.
ImportedData new_imported_data();

}  // namespace tarmel
