#pragma once

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/Coder.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/TrackingArea.h"

// A button that is invisible until the pointer is over it: alpha 0.0 outside, 1.0 inside.
// Entering and leaving are judged against the bounds the button had when it was made, whichever
// application is active.
class CustomButton : public platform::ui::Button {
 public:
  explicit CustomButton(platform::ui::Rect frame);
  // From the interface file (class=CustomButton).
  explicit CustomButton(const platform::ui::Coder& coder);
  ~CustomButton() override;

  const std::shared_ptr<platform::ui::TrackingArea>& trackingArea() const { return trackingArea_; }

  void mouseEntered(const platform::ui::Event& event) override;
  void mouseExited(const platform::ui::Event& event) override;

  // Makes "CustomButton" known to the interface loader; once is enough, more does no harm.
  static void registerWithInterfaceLoader();

 private:
  void setUpHovering();
  std::shared_ptr<platform::ui::TrackingArea> trackingArea_;
};
