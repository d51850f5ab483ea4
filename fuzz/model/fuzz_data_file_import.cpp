// Arbitrary bytes as a data file on disk, imported as the Load Data page does: the file reader,
// then apply_loaded_file with the device's wavelength axis. Whatever the reader accepts must
// install: the imported traces are the file's trace rows, the x axes have a value per pixel of
// the wavelength row, and the file and its path are kept.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "model/imported_data.h"
#include "model/load_file.h"
#include "temp_folder.h"

namespace {

using fuzz::check;

namespace fs = std::filesystem;

const fs::path& file_path() {
    static const tarmel::testing::TempFolder folder("fuzz_data_file");
    static const fs::path path = folder / "data.csv";
    return path;
}

// The device's μm axis: none connected yet (zeros), a calibrated instrument, or one whose
// calibration runs backwards; chosen by the input so that every seed meets each of them.
std::vector<double> device_axis(std::size_t choice) {
    std::vector<double> axis(tarmel::kPixelCount, 0.0);
    for (std::size_t i = 0; i < axis.size(); ++i) {
        const double x = static_cast<double>(i);
        axis[i] = choice == 1 ? 1.98 + 0.0016187 * x : choice == 2 ? 5.3 - 0.0016 * x : 0.0;
    }
    return axis;
}

// Equal values, NaN matching NaN (rows may hold it).
bool same_row(const std::optional<std::vector<double>>& a,
              const std::optional<std::vector<double>>& b) {
    if (!a || !b) {
        return !a && !b;
    }
    return std::ranges::equal(
        *a, *b, [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(file_path(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto loaded = tarmel::read_data_file(file_path());
    if (!loaded) {
        return 0;
    }
    const tarmel::LoadedFile as_read = *loaded;
    tarmel::ImportedData imported = tarmel::new_imported_data();
    const auto axis = device_axis(size % 3);
    tarmel::apply_loaded_file(imported, std::move(*loaded), file_path(), axis, size % 2 == 0);

    check(imported.file_path == file_path());
    for (std::size_t i = 0; i < tarmel::kTraceCount; ++i) {
        const auto& row = as_read.rows[static_cast<std::size_t>(tarmel::RowIndex::Trace1) + i];
        check(imported.traces.traces[i].visible == row.has_value());
        check(same_row(imported.traces.traces[i].data, row));
    }
    const auto& wavelengths = imported.file.rows[0];
    check(wavelengths.has_value());
    const auto& um = imported.x_axes[tarmel::XAxisUnit::Micrometre].values;
    check(um.size() == (as_read.rows[0] && imported.file.metadata.Wavelength != "pixels"
                            ? as_read.rows[0]->size()
                            : tarmel::kPixelCount));
    return 0;
}
