// The program wired as `melobar --headless --demo` wires it, on a manual clock and with a demo
// playlist of short tracks: each end of track reaches the status line at once, through the
// player's own announcement rather than the five-second refresh.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Audrix/Audrix.h"
#include "ScopedScriptService.h"
#include "platform/DemoPlayer.h"
#include "platform/RunLoop.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/ui/Backend.h"
#include "shell/AppDelegate.h"
#include "shell/ProgramResources.h"

namespace {

std::string textLine(const std::string& title) {
  return R"({"title":")" + title + R"(","image":null})";
}

class DemoProgramTest : public ::testing::Test {
 protected:
  DemoProgramTest()
      : loop(static_cast<platform::ManualEventLoop*>(
            platform::RunLoop::main().install(std::make_unique<platform::ManualEventLoop>()))) {
    useProgramResources();
    platform::ui::installUiBackend(std::make_unique<platform::headless::HeadlessBackend>(&output));
    Audrix::followPlayerChanges();
    delegate = std::make_unique<AppDelegate>();
  }
  ~DemoProgramTest() override {
    delegate.reset();
    platform::ui::installUiBackend(nullptr);
  }

  // The lines printed so far, and none of them again.
  std::vector<std::string> newLines() {
    std::vector<std::string> lines;
    std::istringstream in(output.str());
    for (std::string line; std::getline(in, line);) {
      lines.push_back(line);
    }
    output.str("");
    return lines;
  }

  platform::ManualEventLoop* const loop;
  std::ostringstream output;
  // 1.5 s, then 1.0 s: both ends come before the first refresh would.
  const ScopedScriptService<platform::ScriptService> service{platform::makeDemoScriptService({
      {"Nora Vale", "Harbour Lights", 1500, "demo/cover-1.png"},
      {"The Paper Orchard", "Slow Satellites", 1000, "demo/cover-2.png"},
  })};
  std::unique_ptr<AppDelegate> delegate;
};

TEST_F(DemoProgramTest, EveryEndOfTrackPrintsTheNextTrackAtOnce) {
  delegate->applicationDidFinishLaunching({});
  loop->runPending();
  EXPECT_EQ(newLines(), std::vector<std::string>{textLine("Nora Vale - Harbour Lights ")});

  loop->advance(1.499);
  EXPECT_TRUE(newLines().empty());
  loop->advance(0.001);
  EXPECT_EQ(newLines(), std::vector<std::string>{textLine("The Paper Orchard - Slow Satellites ")});
  loop->advance(1.0);
  EXPECT_EQ(newLines(), std::vector<std::string>{textLine("Nora Vale - Harbour Lights ")})
      << "the playlist starts again after its last track";
  delegate->applicationWillTerminate({});
}

}  // namespace
