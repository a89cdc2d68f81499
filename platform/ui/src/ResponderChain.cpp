#include "ResponderChain.h"

#include "platform/ui/Responder.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace {

// A view's or window's place in the chain follows the tree; anything else in between (a view
// controller) was put there on purpose.
bool isStructural(const Responder* responder) {
  return dynamic_cast<const View*>(responder) != nullptr ||
         dynamic_cast<const Window*>(responder) != nullptr;
}

}  // namespace

void linkResponder(Responder& child, Responder* parent) {
  Responder* next = child.nextResponder();
  if (next == nullptr || next == parent || isStructural(next)) {
    child.setNextResponder(parent);
    return;
  }
  next->setNextResponder(parent);
}

void unlinkResponder(Responder& child, const Responder* parent) {
  if (child.nextResponder() == parent) {
    child.setNextResponder(nullptr);
    return;
  }
  Responder* next = child.nextResponder();
  if (next != nullptr && !isStructural(next) && next->nextResponder() == parent) {
    next->setNextResponder(nullptr);
  }
}

}  // namespace platform::ui
