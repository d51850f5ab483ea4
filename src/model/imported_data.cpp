#include "model/imported_data.h"

namespace tarmel {

ImportedData new_imported_data() {
    ImportedData data;
    data.traces = empty_trace_store();
    data.y_modes = default_y_modes();
    data.x_axes = build_x_axes(Spectrum(kPixelCount, 0.0), true);
    data.plot_x_axes = data.x_axes;
    return data;
}

}  // namespace tarmel
