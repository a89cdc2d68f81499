/*
 * Creates status items and lines them up from the right edge of the screen. The bar holds weak
 * references, so an item lives only as long as someone else keeps it; items() skips those that are
 * gone.
 */
#include "platform/ui/StatusBar.h"

#include <algorithm>

#include "platform/ui/Backend.h"

namespace platform::ui {

StatusBar& StatusBar::system() {
  static StatusBar bar;
  return bar;
}

std::shared_ptr<StatusItem> StatusBar::statusItemWithLength(double length) {
  auto item = std::make_shared<StatusItem>(length, thickness());
  items_.push_back(item);
  item->window().setVisible(true);
  item->contentChanged();
  uiBackend().statusItemCreated(*item);
  return item;
}

void StatusBar::removeStatusItem(const std::shared_ptr<StatusItem>& item) {
  items_.erase(std::remove_if(items_.begin(), items_.end(),
                              [&](const std::weak_ptr<StatusItem>& entry) {
                                auto held = entry.lock();
                                // Expired entries are swept out along with the item, so passing
                                // null just tidies the list before the new layout.
                                return !held || held == item;
                              }),
               items_.end());
  if (item) {
    item->window().setVisible(false);
  }
  layout();
}

double StatusBar::thickness() const {
  return uiBackend().statusBarThickness();
}

std::vector<std::shared_ptr<StatusItem>> StatusBar::items() const {
  std::vector<std::shared_ptr<StatusItem>> live;
  for (const auto& entry : items_) {
    if (auto item = entry.lock()) {
      live.push_back(std::move(item));
    }
  }
  return live;
}

// The oldest item sits rightmost. With a right edge at 1000 and widths of 30 and 50, the origins
// are 970 and 920. Windows already in place are left alone.
void StatusBar::layout() {
  const Rect screen = uiBackend().screenFrame();
  double right = screen.maxX();
  for (const auto& item : items()) {
    const Rect frame = item->window().frame();
    right -= frame.size.width;
    if (frame.origin != Point{right, screen.minY()}) {
      item->window().setFrame(Rect{Point{right, screen.minY()}, frame.size});
    }
  }
}

}  // namespace platform::ui
