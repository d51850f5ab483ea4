// A view that opens ImGui's namespace and calls it unqualified.
#include "ui/widgets.h"

using namespace ImGui;

namespace tarmel {

void probe_view(int spectra) {
    Text("%d spectra", spectra);
}

}  // namespace tarmel
