#include "Audrix/Audrix.h"
#include "UpdateNotification.h"

namespace {

// Command, completion, notification: all three always, in this order. The completion runs
// before the observers refresh.
void skip(const std::string& command, const std::function<void()>& completion) {
  Audrix::executeAppleScriptWithString(command);
  if (completion) {
    try {
      completion();
    } catch (...) {
      // The completion's failure is its caller's to handle, but the skip is still announced.
      audrix_internal::postUpdateNotification();
      throw;
    }
  }
  audrix_internal::postUpdateNotification();
}

}  // namespace

void Audrix::playNext(std::function<void()> completion) {
  skip("play (next track)", completion);
}

void Audrix::playPrevious(std::function<void()> completion) {
  skip("play (previous track)", completion);
}
