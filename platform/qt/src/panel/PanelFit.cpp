/*
 * Works out one height to cut, then applies it in a single pass over the content's direct
 * subviews. Each pass starts from the remembered frames, not the current ones, so repeated fits
 * don't add up.
 */
#include "panel/PanelFit.h"

#include <algorithm>

#include "platform/ui/ImageView.h"

namespace platform::qt {

using platform::ui::Rect;
using platform::ui::View;

void PanelFit::remember(View& content) {
  content_ = &content;
  contentFrame_ = content.frame();
  natural_.clear();
  for (const auto& subview : content.subviews()) {
    natural_.push_back({subview, subview->frame()});
  }
}

platform::ui::Size PanelFit::fit(View& content, double room) {
  if (content_ != &content) {
    remember(content);
  }
  // The artwork: the largest image view of the layout.
  const Natural* artwork = nullptr;
  for (const Natural& entry : natural_) {
    const auto view = entry.view.lock();
    if (view && dynamic_cast<platform::ui::ImageView*>(view.get()) != nullptr &&
        (artwork == nullptr || entry.frame.size.height > artwork->frame.size.height)) {
      artwork = &entry;
    }
  }
  double cut = std::max(0.0, contentFrame_.size.height - room);
  if (artwork != nullptr) {
    const Rect art = artwork->frame;
    const double side = std::min(art.size.width, art.size.height);
    // The shorter side stops at the minimum, so the result can stay taller than the room: content
    // 600 high, room 450 and a 200 by 200 artwork give a cut of 104, not 150, and a height of 496.
    cut = std::min(cut, std::max(0.0, side - minimumArtworkSide));
  } else {
    cut = 0.0;
  }
  for (const Natural& entry : natural_) {
    const auto view = entry.view.lock();
    if (!view) {
      continue;
    }
    Rect frame = entry.frame;
    if (artwork != nullptr && &entry == artwork) {
      const double scale = (frame.size.height - cut) / frame.size.height;
      const double width = frame.size.width * scale;
      frame = Rect{{frame.minX() + (frame.size.width - width) / 2.0, frame.minY()},
                   {width, frame.size.height - cut}};
    } else if (artwork != nullptr && frame.minY() >= artwork->frame.maxY()) {
      // A view that starts beside the artwork, above its bottom edge, stays where it was.
      frame.origin.y -= cut;
    }
    // Set even when the cut is 0, which undoes an earlier, tighter fit.
    view->setFrame(frame);
  }
  return {contentFrame_.size.width, contentFrame_.size.height - cut};
}

}  // namespace platform::qt
