#pragma once

#include <string>

#include "platform/Export.h"
#include "platform/ui/View.h"

namespace platform::ui {

// A view that sends an action by message name to a target, or along the responder chain when
// it has none.
class PLATFORM_API Control : public View {
 public:
  explicit Control(Rect frame = {});
  explicit Control(const Coder& coder);
  ~Control() override;

  const std::string& action() const { return action_; }
  void setAction(std::string action) { action_ = std::move(action); }
  Responder* target() const { return target_; }
  void setTarget(Responder* target) { target_ = target; }

  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);

  // Sends the action with this control as sender (see Application::sendAction).
  bool sendAction();

 private:
  std::string action_;
  Responder* target_ = nullptr;
  bool enabled_ = true;
};

}  // namespace platform::ui
