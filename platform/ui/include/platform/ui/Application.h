#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "platform/Export.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Responder.h"

namespace platform::ui {

class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;
  virtual void applicationDidFinishLaunching(const Notification& notification) = 0;
  virtual void applicationWillTerminate(const Notification& notification) = 0;
};

class PLATFORM_API Application : public Responder {
 public:
  static Application& shared();

  // Not owned. Actions that no responder of the chain takes go to the delegate last, when it
  // is a Responder. Installing a delegate begins a new life of the application: terminate()
  // runs once again for it.
  void setDelegate(ApplicationDelegate* delegate);
  ApplicationDelegate* delegate() const { return delegate_; }

  // Runs applicationDidFinishLaunching, then the main run loop until terminate().
  int run();
  // Orderly end: applicationWillTerminate, then the main run loop stops. Once only (per
  // delegate installed).
  void terminate(Object* sender);
  bool isTerminating() const { return terminating_; }

  // To `target` when given (and only to it); otherwise along the chain from `sender` (when it
  // is a responder), then the application, then its delegate. False when nobody took it.
  bool sendAction(std::string_view action, Responder* target, Object* sender);

 private:
  Application();
  ApplicationDelegate* delegate_ = nullptr;
  bool terminating_ = false;
};

// Makes the delegate (as the program's main interface would), installs it and runs the
// application; returns the exit status. `afterRun`, when given, runs once the loop has ended and
// before the delegate (and with it every view) is let go, on the main thread.
PLATFORM_API int applicationMain(
    int argc, char** argv,
    const std::function<std::unique_ptr<ApplicationDelegate>()>& makeDelegate,
    const std::function<void()>& afterRun = {});

}  // namespace platform::ui
