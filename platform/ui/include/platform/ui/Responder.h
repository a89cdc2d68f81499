#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/Export.h"
#include "platform/Object.h"

namespace platform::ui {

class Event;

// An object that can take actions by message name ("togglePopover:", "goLeft:") and pointer
// events. Actions that a responder can't take go on to its next responder: a view's is its
// superview, a window's content view's is the window, a controller's view's is the controller,
// and the chain ends at the application and then its delegate.
class PLATFORM_API Responder : public Object {
 public:
  using Action = std::function<void(Object* sender)>;

  Responder();
  ~Responder() override;

  Responder* nextResponder() const { return nextResponder_; }
  void setNextResponder(Responder* responder) { nextResponder_ = responder; }

  bool respondsToAction(std::string_view action) const;
  // Runs the action here when this responder has it; false otherwise. Does not walk the chain.
  bool performAction(std::string_view action, Object* sender);
  // Walks the chain from this responder on; true when some responder took the action.
  bool tryToPerform(std::string_view action, Object* sender);

  virtual void mouseEntered(const Event& event);
  virtual void mouseExited(const Event& event);

 protected:
  // Subclasses list the actions they take, by message name.
  void registerAction(std::string name, Action action);

 private:
  Responder* nextResponder_ = nullptr;
  std::map<std::string, Action, std::less<>> actions_;
};

}  // namespace platform::ui
