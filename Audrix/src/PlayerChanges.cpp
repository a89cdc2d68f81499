// Beyond the polling: players that announce their own changes reach the program at once, as
// the same update notification that the bridge posts after a command. The timers and every
// other post stay as they are.
#include "Audrix/Audrix.h"
#include "UpdateNotification.h"
#include "platform/ScriptService.h"

void Audrix::followPlayerChanges() {
  const std::shared_ptr<platform::ScriptService> service = platform::scriptService();
  if (!service) {
    return;
  }
  // The service calls this on the main thread, where every observer of the notification runs.
  service->setChangeHandler([] { audrix_internal::postUpdateNotification(); });
}
