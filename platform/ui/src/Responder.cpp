#include "platform/ui/Responder.h"

namespace platform::ui {

namespace {
// A chain longer than this is a cycle made by mistake; stop rather than loop for ever.
constexpr int MaxChainLength = 256;
}  // namespace

Responder::Responder() = default;
Responder::~Responder() = default;

bool Responder::respondsToAction(std::string_view action) const {
  return actions_.find(action) != actions_.end();
}

bool Responder::performAction(std::string_view action, Object* sender) {
  auto found = actions_.find(action);
  if (found == actions_.end()) {
    return false;
  }
  // A copy: the action may end this responder (quit:), and with it the map entry.
  Action run = found->second;
  run(sender);
  return true;
}

bool Responder::tryToPerform(std::string_view action, Object* sender) {
  Responder* responder = this;
  for (int step = 0; responder != nullptr && step < MaxChainLength; ++step) {
    if (responder->respondsToAction(action)) {
      return responder->performAction(action, sender);
    }
    responder = responder->nextResponder();
  }
  return false;
}

void Responder::mouseEntered(const Event&) {}
void Responder::mouseExited(const Event&) {}

void Responder::registerAction(std::string name, Action action) {
  actions_.insert_or_assign(std::move(name), std::move(action));
}

}  // namespace platform::ui
