#pragma once

// The two trace lists. They own no state: every frame they are drawn from App and change it
// directly when clicked. Both draw into a three-column grid that the caller opens and passes in.

#include <cstddef>

#include "ui/color.h"

namespace tarmel::ui {
class Grid;
}

namespace tarmel {

struct App;

// The colour of a slot's dot in the theme in use (slot 5 darkens in the light theme).
ui::Color trace_dot_color(std::size_t index, bool dark_mode);

// The Main Panel's list: per slot the radio button that makes it current (a right click empties
// it), its dot, "Show" and "Clear"; then "Show/Hide All" and "Clear All". Clears made with the
// buttons print a line to standard output.
void main_trace_list(App& app, ui::Grid& grid);

// The Load Data list, in two of the grid's columns: live, Background and Reference rows of the
// loaded file, the five imported traces with their eyes, then "Show/Hide All".
void imported_trace_list(App& app, ui::Grid& grid);

}  // namespace tarmel
