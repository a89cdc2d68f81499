/*
 * Open batches are counted in a static depth, and requests gather in one static list with one
 * entry per widget. The destructor that brings the depth back to zero has drawPending empty that
 * list. A Pause drains it early and sets the depth to zero for its lifetime.
 */
#include "panel/RepaintBatch.h"

#include <algorithm>
#include <utility>

namespace platform::qt {

int RepaintBatch::depth_ = 0;
std::vector<RepaintBatch::Pending> RepaintBatch::pending_;

RepaintBatch::RepaintBatch() {
  ++depth_;
}

RepaintBatch::~RepaintBatch() {
  if (--depth_ == 0) {
    drawPending();
  }
}

RepaintBatch::Pause::Pause() : depth_(RepaintBatch::depth_) {
  drawPending();
  RepaintBatch::depth_ = 0;
}

RepaintBatch::Pause::~Pause() {
  // With two batches open, the depth goes 2, 0, 2; a batch opened during the pause counts from 0
  // and draws at its own close.
  RepaintBatch::depth_ = depth_;
}

void RepaintBatch::drawPending() {
  // Emptied before drawing, so a request made while painting cannot change the vector being
  // walked.
  const std::vector<Pending> due = std::exchange(pending_, {});
  for (const Pending& entry : due) {
    if (!entry.widget || !entry.widget->isVisible()) {
      continue;
    }
    // A widget drawn now is flushed to the display on its own; two of one window are drawn
    // together by the loop instead, in one flush.
    const QWidget* window = entry.widget->window();
    const bool alone = std::count_if(due.begin(), due.end(), [window](const Pending& other) {
                         return other.widget && other.widget->window() == window;
                       }) == 1;
    if (alone) {
      entry.widget->repaint(entry.region);
    } else {
      entry.widget->update(entry.region);
    }
  }
}

void RepaintBatch::request(QWidget& widget, const QRegion& region) {
  if (region.isEmpty()) {
    return;
  }
  if (depth_ == 0) {
    widget.update(region);
    return;
  }
  const auto entry = std::find_if(pending_.begin(), pending_.end(),
                                  [&widget](const Pending& p) { return p.widget == &widget; });
  if (entry != pending_.end()) {
    entry->region += region;
  } else {
    pending_.push_back({&widget, region});
  }
}

}  // namespace platform::qt
