/*
 * Shows a button only while the pointer is over it: both constructors install one tracking area,
 * whose enter and exit events switch the alpha, and the destructor removes it.
 */
#include "panel/CustomButton.h"

#include <mutex>

#include "platform/ui/InterfaceLoader.h"

using platform::ui::TrackingArea;

CustomButton::CustomButton(platform::ui::Rect frame) : Button(frame) {
  setUpHovering();
}

CustomButton::CustomButton(const platform::ui::Coder& coder) : Button(coder) {
  setUpHovering();
}

CustomButton::~CustomButton() {
  // The area was made with a raw pointer to this button, so it must not stay registered past the
  // button's life.
  removeTrackingArea(trackingArea_);
}

void CustomButton::setUpHovering() {
  constexpr platform::ui::TrackingOptions options =
      platform::ui::TrackingMouseEnteredAndExited | platform::ui::TrackingActiveAlways;  // 0x81
  trackingArea_ = std::make_shared<TrackingArea>(bounds(), options, this);
  addTrackingArea(trackingArea_);
  setAlphaValue(0.0);
}

void CustomButton::mouseEntered(const platform::ui::Event&) {
  setAlphaValue(1.0);
}

void CustomButton::mouseExited(const platform::ui::Event&) {
  setAlphaValue(0.0);
}

void CustomButton::registerWithInterfaceLoader() {
  static std::once_flag registered;
  // Registers once per process, however many callers there are, even on several threads.
  std::call_once(registered, [] {
    platform::ui::InterfaceLoader::registerClass(
        "CustomButton",
        [](const platform::ui::Coder& coder) -> std::shared_ptr<platform::ui::View> {
          return std::make_shared<CustomButton>(coder);
        });
  });
}
