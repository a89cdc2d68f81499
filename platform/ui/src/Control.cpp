/*
 * Holds a control's enabled state and hands its action to the shared Application, with the control
 * itself as sender.
 */
#include "platform/ui/Control.h"

#include "platform/ui/Application.h"
#include "platform/ui/Coder.h"

namespace platform::ui {

Control::Control(Rect frame) : View(frame) {}

Control::Control(const Coder& coder) : View(coder) {
  // Presence is tested first because flag gives false for a missing attribute, which would disable
  // controls that don't mention it.
  if (coder.string("enabled")) {
    enabled_ = coder.flag("enabled");
  }
}

Control::~Control() = default;

void Control::setEnabled(bool enabled) {
  if (enabled == enabled_) {
    return;
  }
  enabled_ = enabled;
  notify(ViewChange::Content);
}

bool Control::sendAction() {
  if (action_.empty() || !enabled_) {
    return false;
  }
  // A copy: the action may change or end this control.
  const std::string action = action_;
  return Application::shared().sendAction(action, target_, this);
}

}  // namespace platform::ui
