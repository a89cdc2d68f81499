/*
 * Keeps a button's title and image, calls notify only when one is replaced by a different value,
 * and turns a press into the control's action through performClick, which does nothing while
 * disabled.
 */
#include "platform/ui/Button.h"

#include "platform/ui/Coder.h"

namespace platform::ui {

Button::Button(Rect frame) : Control(frame) {}

Button::Button(const Coder& coder) : Control(coder) {
  title_ = coder.string("title").value_or("");
  if (auto name = coder.string("image")) {
    image_ = Image::named(*name);
  }
}

Button::~Button() = default;

void Button::setTitle(std::string title) {
  if (title == title_) {
    return;
  }
  title_ = std::move(title);
  notify(ViewChange::Content);
}

void Button::setImage(std::shared_ptr<Image> image) {
  // Compares pointers, not pictures: another Image object with equal content counts as a change.
  if (image == image_) {
    return;
  }
  image_ = std::move(image);
  notify(ViewChange::Content);
}

void Button::performClick() {
  if (isEnabled()) {
    sendAction();
  }
}

void Button::mouseDown(const Event&) {
  performClick();
}

}  // namespace platform::ui
