#include "model/imported_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <vector>

#include "model/band_monitoring.h"

namespace tarmel {
namespace {

// A Raw file of `n` values a row with a Background of 100, a Reference of 1100 and traces of
// 200 + 100 i + j counts at pixel j.
LoadedFile raw_file(std::size_t n = 16) {
    LoadedFile file;
    file.metadata.TraceMode = "Raw";
    file.metadata.Wavelength = "um";
    Spectrum w(n);
    for (std::size_t j = 0; j < n; ++j) {
        w[j] = 2.0 + static_cast<double>(j) * 0.1;
    }
    file.rows[0] = w;
    file.rows[1] = Spectrum(n, 100.0);
    file.rows[2] = Spectrum(n, 1100.0);
    for (std::size_t i = 0; i < kTraceCount; ++i) {
        Spectrum t(n);
        for (std::size_t j = 0; j < n; ++j) {
            t[j] = 200.0 + 100.0 * static_cast<double>(i) + static_cast<double>(j);
        }
        file.rows[3 + i] = t;
    }
    return file;
}

ImportedData imported_raw_file() {
    ImportedData imported = new_imported_data();
    apply_loaded_file(imported, raw_file(), "/tmp/file.csv", {}, true);
    return imported;
}

std::vector<double> values(const ShownLine& line) {
    return line.y ? std::vector<double>(line.y->begin(), line.y->end()) : std::vector<double>{};
}

// Conversions are made when what they depend on changes, not on every update: each step says
// how many arrays it costs (five traces and two target-range lines at most).
TEST(ImportedLines, ConvertOnlyWhatAChangeConcerns) {
    ImportedData imported = imported_raw_file();
    imported.y_modes.mode = YMode::Transmission;
    struct Step {
        const char* what;
        std::function<void(ImportedData&)> change;
        std::uint64_t computed;
    };
    const Step steps[] = {
        {"first update: five traces and the two target-range lines", {}, 7},
        {"nothing changed", {}, 0},
        {"another target range", [](ImportedData& d) { d.target_range_percent = 10; }, 2},
        {"another selected trace, converted already", [](ImportedData& d) { d.traces.current = 3; },
         2},
        {"a trace hidden", [](ImportedData& d) { d.traces.traces[1].visible = false; }, 0},
        {"the trace shown again", [](ImportedData& d) { d.traces.traces[1].visible = true; }, 1},
        {"the target-range lines hidden", [](ImportedData& d) { d.show_target_range = false; }, 0},
        {"and shown again", [](ImportedData& d) { d.show_target_range = true; }, 2},
        {"the selected trace hidden: still shifted",
         [](ImportedData& d) { d.traces.traces[3].visible = false; }, 0},
        {"another x unit", [](ImportedData& d) { d.x_axes.unit = XAxisUnit::Nanometre; }, 0},
        {"another mode", [](ImportedData& d) { d.y_modes.mode = YMode::Absorbance; }, 7},
        {"the file's own mode: its values as they are",
         [](ImportedData& d) { d.y_modes.mode = YMode::Raw; }, 2},
        {"another import",
         [](ImportedData& d) {
             apply_loaded_file(d, raw_file(), "/tmp/other.csv", {}, true);
             d.y_modes.mode = YMode::Transmission;
             d.traces.current = 3;
         },
         7},
        {"the same arrays under a new revision: values changed where they lie",
         [](ImportedData& d) {
             (*d.traces.traces[0].data)[0] = 600;
             d.revision = new_revision();
         },
         7},
        {"an unknown trace mode: nothing converts",
         [](ImportedData& d) { d.file.metadata.TraceMode = "Pixel Counts"; }, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.change) {
            step.change(imported);
        }
        const std::uint64_t before = imported.lines.computed_arrays();
        imported.lines.update(imported);
        imported.lines.update(imported);
        EXPECT_EQ(imported.lines.computed_arrays() - before, step.computed);
    }
}

// What the lines hold after each change: the traces in the shown mode (the stored values read
// where they lie), the file rows as stored, the target-range lines of the selected trace, all
// against the file's x values in the current unit; and a revision that changes exactly when the
// values of a line change.
TEST(ImportedLines, HoldTheShownValuesAndARevisionThatFollowsThem) {
    ImportedData imported = imported_raw_file();
    ImportedLines& lines = imported.lines;
    lines.update(imported);
    const Spectrum& trace1 = *imported.traces.traces[1].data;
    EXPECT_EQ(lines.trace(1).y->data(), trace1.data()) << "Raw shown as Raw is not copied";
    EXPECT_EQ(lines.trace(1).x.data(), imported.x_axes[XAxisUnit::Micrometre].values.data());
    EXPECT_EQ(values(lines.background()), Spectrum(16, 100.0));
    EXPECT_EQ(values(lines.shifted_up()), values(lines.trace(0)));
    const std::uint64_t first = lines.trace(1).revision;
    lines.update(imported);
    EXPECT_EQ(lines.trace(1).revision, first);

    imported.y_modes.mode = YMode::Transmission;
    imported.target_range_percent = 10;
    imported.traces.current = 1;
    lines.update(imported);
    // (300 + 5 - 100) / (1100 - 100)
    EXPECT_DOUBLE_EQ(values(lines.trace(1))[5], 0.205);
    EXPECT_DOUBLE_EQ(values(lines.shifted_up())[5], 0.205 * 1.1);
    EXPECT_DOUBLE_EQ(values(lines.shifted_down())[5], 0.205 * 0.9);
    EXPECT_EQ(values(lines.reference()), Spectrum(16, 1100.0)) << "the rows stay as stored";
    const std::uint64_t converted = lines.trace(1).revision;
    EXPECT_NE(converted, first);

    imported.x_axes.unit = XAxisUnit::Pixel;
    lines.update(imported);
    EXPECT_EQ(lines.trace(1).x.data(), imported.x_axes[XAxisUnit::Pixel].values.data());
    EXPECT_NE(lines.trace(1).revision, converted) << "new x values";

    imported.traces.traces[2].visible = false;
    imported.show_target_range = false;
    lines.update(imported);
    EXPECT_FALSE(lines.trace(2).y.has_value());
    EXPECT_FALSE(lines.shifted_up().y.has_value());
    EXPECT_FALSE(lines.shifted_down().y.has_value());

    // A copy owns none of the values it would point at: it starts anew.
    ImportedData copy = imported;
    EXPECT_FALSE(copy.lines.trace(1).y.has_value());
    copy.lines.update(copy);
    EXPECT_NE(copy.lines.trace(1).y->data(), lines.trace(1).y->data());
    EXPECT_EQ(values(copy.lines.trace(1)), values(lines.trace(1)));
    EXPECT_NE(copy.lines.trace(1).revision, lines.trace(1).revision);
}

TEST(ImportedLines, ConversionsThatLackTheFileRowsHoldNothing) {
    ImportedData imported = imported_raw_file();
    imported.file.rows[2].reset();
    imported.y_modes.mode = YMode::Absorbance;
    imported.lines.update(imported);
    for (std::size_t i = 0; i < kTraceCount; ++i) {
        EXPECT_FALSE(imported.lines.trace(i).y.has_value()) << i;
    }
    EXPECT_FALSE(imported.lines.shifted_up().y.has_value());
    EXPECT_FALSE(imported.lines.reference().y.has_value());
    EXPECT_TRUE(imported.lines.background().y.has_value());
}

// Band histories and imports are named by revisions of one counter: a number that named a state
// of one never names a state of the other, so a drawing kept under one can never be taken for
// the other's.
TEST(Revisions, BandHistoriesAndImportsNeverShareANumber) {
    std::set<std::uint64_t> seen;
    BandMonitoring bm = new_band_monitoring(platform::Instant{});
    EXPECT_TRUE(seen.insert(bm.histories_revision).second);
    for (int i = 0; i < 3; ++i) {
        ImportedData imported = imported_raw_file();
        EXPECT_TRUE(seen.insert(imported.revision).second) << i;
        bm.histories_changed();
        EXPECT_TRUE(seen.insert(bm.histories_revision).second) << i;
    }
}

}  // namespace
}  // namespace tarmel
