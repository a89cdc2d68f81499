#pragma once

#include <memory>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"

namespace platform::qt {

// Lays a panel's content out for the height the screen leaves it. When the panel is taller
// than the room, its artwork (the largest image view) gives up the difference first, down to
// `minimumArtworkSide`, keeping its proportions and its horizontal centre; the views below it
// move up by as much. The layout of the interface file is remembered at the first fitting, so
// a roomier screen gets it back.
class PanelFit {
 public:
  static constexpr double minimumArtworkSide = 96.0;

  // The content's size after fitting it into `room` points of height.
  platform::ui::Size fit(platform::ui::View& content, double room);

 private:
  struct Natural {
    std::weak_ptr<platform::ui::View> view;
    platform::ui::Rect frame;
  };
  void remember(platform::ui::View& content);

  const platform::ui::View* content_ = nullptr;
  platform::ui::Rect contentFrame_;
  std::vector<Natural> natural_;
};

}  // namespace platform::qt
