#pragma once

#include <string>

#include "Audrix/Export.h"

// The update notification: posted on the default notification centre whenever the player may
// show something new. It carries nothing beyond its sender.
struct AUDRIX_API InternalNotification {
  InternalNotification();

  // "com.Halvorn.Melobar.NotificationKey", made once on first use (thread-safe) and kept for the
  // life of the process.
  static const std::string& key();
};
