// A view that declares a function of its own under the symbol of ImGui::Text and calls it.
#include "ui/widgets.h"

namespace tarmel {

void say(const char* format, ...) __asm__("_ZN5ImGui4TextEPKcz");

void probe_view(int spectra) {
    say("%d spectra", spectra);
}

}  // namespace tarmel
