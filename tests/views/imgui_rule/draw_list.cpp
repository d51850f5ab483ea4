// A view handed a draw list that draws on it itself.
#include "ui/widgets.h"

namespace tarmel {

void probe_view(ImDrawList& list, ImVec2 from, ImVec2 to) {
    list.AddLine(from, to, 0xFF0000FF, 2.0f);
}

}  // namespace tarmel
