#pragma once

// Strip layout: splits the available area into cells of relative sizes, left to right or top to
// bottom. Each cell is either left empty or given content, which runs in its own clipped child
// area of exactly the cell's size:
//
//   ui::Strip strip("outer", ui::StripDirection::LeftToRight, {0.002f, 0.98f, 0.01f});
//   strip.empty();
//   strip.cell([&] { ... });
//   strip.empty();
//
// Relative sizes are fractions of the strip's length after the spacing between cells; fractions
// that add up to less than 1 leave the rest unused at the end. Cells not filled stay empty.
// By default cells do not clip, so content may reach past its cell (a plot's unit row below it);
// with `clip` each cell is a child window that cuts everything off at its edges.

#include <imgui.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tarmel::ui {

enum class StripDirection { LeftToRight, TopToBottom };

// A rectangle of the screen in which the next items are laid out, as if it were the available
// area: `GetContentRegionAvail` is its size and layouts start at its top-left corner. With `clip`
// it is a child window (own scrolling and clipping); without, its items belong to the current
// window and are clipped only by it.
class Region {
  public:
    Region(std::string_view id, ImVec2 min, ImVec2 max, bool clip = false);
    ~Region();
    Region(const Region&) = delete;
    Region& operator=(const Region&) = delete;

  private:
    bool child_;
    ImVec2 saved_cursor_;
    ImVec2 saved_content_min_, saved_content_max_, saved_work_min_, saved_work_max_;
};

class Strip {
  public:
    Strip(std::string_view id, StripDirection direction, std::initializer_list<float> sizes,
          float spacing = -1, bool clip = false);
    ~Strip();
    Strip(const Strip&) = delete;
    Strip& operator=(const Strip&) = delete;

    void empty();
    void cell(const std::function<void()>& content);

    // The rectangle of cell `index` in screen coordinates.
    ImVec2 cell_min(std::size_t index) const;
    ImVec2 cell_max(std::size_t index) const;

  private:
    std::string id_;
    StripDirection direction_;
    std::vector<float> lengths_;
    ImVec2 origin_, size_;
    float spacing_;
    bool clip_;
    std::size_t next_ = 0;
};

}  // namespace tarmel::ui
