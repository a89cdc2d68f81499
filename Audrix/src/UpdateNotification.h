#pragma once

namespace audrix_internal {

// Posts InternalNotification::key() on the default centre with the class Audrix as sender.
void postUpdateNotification();

}  // namespace audrix_internal
