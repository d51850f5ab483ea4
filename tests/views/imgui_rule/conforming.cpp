// A view that keeps to the rule: ImVec2 as ui's point type, drawing through ui. It includes every
// ui header the views use, so an ImGui call written inline in one of them would fail here too.
#include "ui/color.h"
#include "ui/fonts.h"
#include "ui/group_frame.h"
#include "ui/images.h"
#include "ui/keys.h"
#include "ui/plot.h"
#include "ui/strip.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace tarmel {

void probe_view() {
    const ImVec2 area = ui::drawing_area();
    const ImVec2 half(area.x / 2, area.y / 2);
    if (ui::button("Start", {.min_size = half})) {
        ui::label("Started");
    }
}

}  // namespace tarmel
