// A view that calls ImGui from a file of its own that calls itself a system header.
#include "ui/widgets.h"

namespace tarmel {

#include "draw.inc"

}  // namespace tarmel
