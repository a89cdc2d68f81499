/*
 * Shows an image that can also act as a control: replacing it with a different Image object calls
 * notify, and a press sends the action when one is set.
 */
#include "platform/ui/ImageView.h"

#include "platform/ui/Coder.h"

namespace platform::ui {

ImageView::ImageView(Rect frame) : Control(frame) {}

ImageView::ImageView(const Coder& coder) : Control(coder) {
  if (auto name = coder.string("image")) {
    image_ = Image::named(*name);
  }
}

ImageView::~ImageView() = default;

void ImageView::setImage(std::shared_ptr<Image> image) {
  if (image == image_) {
    return;
  }
  image_ = std::move(image);
  notify(ViewChange::Content);
}

void ImageView::mouseDown(const Event&) {
  if (!action().empty()) {
    sendAction();
  }
}

}  // namespace platform::ui
