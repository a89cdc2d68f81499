/*
 * Takes the shared application through launch, main loop and termination, once ended from inside
 * the loop and once during launch. Delegate callbacks and posted tasks append words to a log, so
 * comparing it with an expected list checks both the order and the number of calls.
 */
#include <chrono>
#include <string>
#include <vector>

#include "UiTestFixture.h"
#include "Watchdog.h"
#include "platform/RunLoop.h"
#include "platform/ui/Application.h"

using namespace platform::ui;
using platform::Notification;
using platform::RunLoop;
using platform::Timer;

namespace {

// Launches, lets a timer fire twice, then terminates from inside the loop.
class ScriptedDelegate : public ApplicationDelegate {
 public:
  explicit ScriptedDelegate(std::vector<std::string>& log) : log_(log) {}
  void applicationDidFinishLaunching(const Notification&) override {
    log_.push_back("launched");
    EXPECT_FALSE(Application::shared().isTerminating());
    // Posted, not called, so the tick runs only once the loop turns; "loop" in the log is the
    // proof that it did.
    RunLoop::main().post([this] { tick(); });
  }
  void applicationWillTerminate(const Notification&) override { log_.push_back("terminating"); }

 private:
  void tick() {
    log_.push_back("loop");
    Application::shared().terminate(nullptr);
    Application::shared().terminate(nullptr);  // once only
  }
  std::vector<std::string>& log_;
};

using ApplicationTest = UiTest;

TEST_F(ApplicationTest, MainLaunchesRunsTheLoopAndTerminatesOnce) {
  Watchdog watchdog(std::chrono::seconds(10), "the application's main loop");
  std::vector<std::string> log;
  const int status =
      applicationMain(0, nullptr, [&log] { return std::make_unique<ScriptedDelegate>(log); });
  log.push_back("returned");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"launched", "loop", "terminating", "returned"}));
  EXPECT_TRUE(RunLoop::main().isStopped());
  // The delegate belonged to applicationMain, so the shared application must not keep a pointer to
  // it after the return.
  EXPECT_EQ(Application::shared().delegate(), nullptr);
}

TEST_F(ApplicationTest, TerminateDuringLaunchEndsWithoutRunningTheLoop) {
  struct QuitAtOnce : ApplicationDelegate {
    std::vector<std::string> log;
    void applicationDidFinishLaunching(const Notification&) override {
      log.push_back("launched");
      // Queued before the terminate, so a single turn of the loop would put "loop" in the log.
      RunLoop::main().post([this] { log.push_back("loop"); });
      Application::shared().terminate(nullptr);
    }
    void applicationWillTerminate(const Notification&) override { log.push_back("terminating"); }
  } delegate;
  Application::shared().setDelegate(&delegate);
  Watchdog watchdog(std::chrono::seconds(10), "the application's main loop");
  EXPECT_EQ(Application::shared().run(), 0);
  EXPECT_EQ(delegate.log, (std::vector<std::string>{"launched", "terminating"}));

  // A new delegate is a new life: it can terminate again.
  Application::shared().setDelegate(&delegate);
  Application::shared().terminate(nullptr);
  EXPECT_EQ(delegate.log.back(), "terminating");
  // Two entries from the run plus one "terminating" from this call, made with no loop running.
  EXPECT_EQ(delegate.log.size(), 3u);
}

}  // namespace
