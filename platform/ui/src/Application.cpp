/*
 * Runs the program's life cycle around the main run loop and routes control actions to an object
 * that performs them. applicationMain sets the delegate, run tells it of the launch and stays in
 * the loop, and terminate tells it of the end and stops the loop. The shared instance keeps only a
 * plain pointer to the delegate, so applicationMain clears it before its own unique_ptr goes.
 */
#include "platform/ui/Application.h"

#include "platform/RunLoop.h"

namespace platform::ui {

namespace {
const char* const DidFinishLaunching = "ApplicationDidFinishLaunchingNotification";
const char* const WillTerminate = "ApplicationWillTerminateNotification";
}  // namespace

Application::Application() = default;

Application& Application::shared() {
  // Never destroyed: delegates and controls may still reach it while the process exits.
  static Application* const application = new Application;
  return *application;
}

void Application::setDelegate(ApplicationDelegate* delegate) {
  delegate_ = delegate;
  terminating_ = false;
}

int Application::run() {
  if (delegate_ != nullptr) {
    delegate_->applicationDidFinishLaunching(Notification{DidFinishLaunching, this});
  }
  // A launch that already asked to terminate has stopped the loop, and run() returns at once.
  RunLoop::main().run();
  return 0;
}

void Application::terminate(Object*) {
  if (terminating_) {
    return;
  }
  // Set before the delegate is told, so a terminate call from within applicationWillTerminate
  // returns at once instead of notifying twice. setDelegate resets it.
  terminating_ = true;
  if (delegate_ != nullptr) {
    delegate_->applicationWillTerminate(Notification{WillTerminate, this});
  }
  RunLoop::main().stop();
}

bool Application::sendAction(std::string_view action, Responder* target, Object* sender) {
  if (action.empty()) {
    return false;
  }
  // An explicit target is asked alone: if it declines, the result is false and neither the sender
  // nor the delegate gets a try.
  if (target != nullptr) {
    return target->performAction(action, sender);
  }
  if (auto* first = dynamic_cast<Responder*>(sender);
      first && first->tryToPerform(action, sender)) {
    return true;
  }
  if (performAction(action, sender)) {
    return true;
  }
  auto* delegate = dynamic_cast<Responder*>(delegate_);
  return delegate != nullptr && delegate != this && delegate->performAction(action, sender);
}

int applicationMain(int, char**,
                    const std::function<std::unique_ptr<ApplicationDelegate>()>& makeDelegate,
                    const std::function<void()>& afterRun) {
  std::unique_ptr<ApplicationDelegate> delegate = makeDelegate ? makeDelegate() : nullptr;
  Application& application = Application::shared();
  application.setDelegate(delegate.get());
  const int status = application.run();
  if (afterRun) {
    afterRun();
  }
  application.setDelegate(nullptr);
  return status;
}

}  // namespace platform::ui
