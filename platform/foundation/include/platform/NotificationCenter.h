#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/Export.h"

namespace platform {

// Observers and senders are identified by address only; the centre never dereferences them.
using ObjectId = const void*;

struct Notification {
  std::string name;
  ObjectId object = nullptr;  // the sender
};

// Process-wide, synchronous notification centre. post() runs every matching observer, in
// registration order, on the posting thread, before it returns. Observers may add or remove
// registrations (their own or others') while a post is being delivered: a registration removed
// during a post is not called afterwards in that post; one added during a post is not called
// in that post.
class PLATFORM_API NotificationCenter {
 public:
  using Handler = std::function<void(const Notification&)>;

  NotificationCenter();
  ~NotificationCenter();
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  static NotificationCenter& defaultCenter();

  // sender == nullptr: from any sender.
  void addObserver(ObjectId observer, std::string name, Handler handler, ObjectId sender = nullptr);
  // Ends every registration of the observer.
  void removeObserver(ObjectId observer);
  void post(const std::string& name, ObjectId sender);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
