// A view handed a font that empties one of its tables: ImGui's inline container code frees the
// memory through ImGui, from a system header where the build's rule says nothing.
#include "ui/widgets.h"

namespace tarmel {

void probe_view(ImFont& face) {
    face.IndexAdvanceX.clear();
}

}  // namespace tarmel
