#pragma once

// A group frame: a thin rounded outline with a margin around whatever is drawn while it lives,
// laid out top down as one item of the enclosing layout. The item log records the outline as a
// "frame" named by its id.
//
//   {
//     ui::GroupFrame frame("metadata_frame");
//     ui::Grid grid("metadata_grid", 2);
//     ...
//   }

#include <optional>
#include <string>
#include <string_view>

#include "ui/widgets.h"

namespace tarmel::ui {

class GroupFrame {
  public:
    explicit GroupFrame(std::string_view id, float margin = 6);
    ~GroupFrame();
    GroupFrame(const GroupFrame&) = delete;
    GroupFrame& operator=(const GroupFrame&) = delete;

  private:
    std::optional<Layout> layout_;
    std::string id_;
    float margin_;
};

}  // namespace tarmel::ui
