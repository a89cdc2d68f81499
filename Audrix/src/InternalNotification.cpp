#include "Audrix/InternalNotification.h"

#include "Audrix/Audrix.h"
#include "UpdateNotification.h"
#include "platform/NotificationCenter.h"

InternalNotification::InternalNotification() = default;

const std::string& InternalNotification::key() {
  // Never destroyed, so that objects ending during static destruction can still use the name.
  static const std::string* const name = new std::string("com.Halvorn.Melobar.NotificationKey");
  return *name;
}

namespace audrix_internal {

void postUpdateNotification() {
  platform::NotificationCenter::defaultCenter().post(InternalNotification::key(),
                                                     Audrix::classObject());
}

}  // namespace audrix_internal
