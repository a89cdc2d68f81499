#include "platform/Object.h"

#include "platform/NotificationCenter.h"

namespace platform {

// An object that forgets to unsubscribe must not leave a handler behind that would run with a
// dangling address, so the default centre drops its registrations when it dies.
Object::~Object() {
  NotificationCenter::defaultCenter().removeObserver(this);
}

}  // namespace platform
