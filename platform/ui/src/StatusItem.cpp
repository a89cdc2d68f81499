/*
 * Keeps the window of a status bar item as wide as its button needs. The button stores a title or
 * image that really differs and then reports to the item, which works out the width, resizes its
 * window and has the shared status bar lay itself out again. Menu entries take another route: a
 * changed list is stored and announced through the notification centre.
 */
#include "platform/NotificationCenter.h"
#include "platform/ui/Backend.h"
#include "platform/ui/StatusBar.h"

namespace platform::ui {

StatusBarButton::StatusBarButton(StatusItem& item) : item_(item) {}

StatusBarButton::~StatusBarButton() = default;

void StatusBarButton::setTitle(std::string title) {
  // The same text again changes nothing on the bar: no new width, no repaint.
  if (title == this->title()) {
    return;
  }
  Button::setTitle(std::move(title));
  item_.contentChanged();
}

void StatusBarButton::setImage(std::shared_ptr<Image> image) {
  if (image == this->image()) {
    return;
  }
  Button::setImage(std::move(image));
  item_.contentChanged();
}

StatusItem::StatusItem(double length, double thickness)
    : length_(length), thickness_(thickness), button_(std::make_shared<StatusBarButton>(*this)) {
  window_.setContentView(button_);
}

StatusItem::~StatusItem() {
  // The button may outlive the item (someone holds it); it must not reach back.
  window_.setContentView(nullptr);
}

std::optional<std::string> StatusItem::title() const {
  if (button_->title().empty()) {
    return std::nullopt;
  }
  return button_->title();
}

void StatusItem::setTitle(std::optional<std::string> title) {
  button_->setTitle(title.value_or(""));
}

void StatusItem::setMenuEntries(std::vector<StatusMenuEntry> entries) {
  if (entries == menuEntries_) {
    return;
  }
  menuEntries_ = std::move(entries);
  NotificationCenter::defaultCenter().post(menuDidChangeNotification, this);
}

void StatusItem::contentChanged() {
  // A negative length means the width follows the content: with -1 the backend measures title and
  // image, with 30 the window is 30 wide whatever the button shows.
  const double width = length_ < 0.0
                           ? uiBackend().statusButtonWidth(button_->title(), button_->image().get())
                           : length_;
  const Rect frame = window_.frame();
  window_.setFrame(Rect{frame.origin, Size{width, thickness_}});
  StatusBar::system().layout();
}

}  // namespace platform::ui
