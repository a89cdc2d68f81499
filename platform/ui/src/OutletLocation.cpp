/*
 * Links nested scopes into a stack: each constructor saves the active location and its destructor
 * restores it, so scopes must end in reverse order.
 */
#include "OutletLocation.h"

namespace platform::ui {

namespace {
const ScopedOutletLocation* active = nullptr;
}  // namespace

ScopedOutletLocation::ScopedOutletLocation(std::string location)
    : location_(std::move(location)), previous_(active) {
  active = this;
}

ScopedOutletLocation::~ScopedOutletLocation() {
  active = previous_;
}

const std::string& ScopedOutletLocation::current() {
  static const std::string none;
  return active != nullptr ? active->location_ : none;
}

}  // namespace platform::ui
