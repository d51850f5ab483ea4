#pragma once
#include "ui/widgets.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
inline bool start_button() {
    return ImGui::Button("Start");
}
