// melobar: picks the player and the UI backend from the command line, then hands the process to
// the application main loop with an AppDelegate.

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Audrix/Audrix.h"
#include "platform/DemoPlayer.h"
#include "platform/OsascriptRunner.h"
#include "platform/RunLoop.h"
#include "platform/ScriptService.h"
#include "platform/UrlSession.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/ui/Application.h"
#include "platform/ui/Backend.h"
#include "platform/ui/DesktopModule.h"
#include "shell/AppDelegate.h"
#include "shell/CommandLine.h"
#include "shell/ProgramResources.h"
#include "shell/TerminationSignals.h"

#ifdef MELOBARMPRIS_AVAILABLE
#include "platform/MprisPlayer.h"
#endif

namespace {

constexpr int badArguments = 2;

// None, with the reason on standard error, when the chosen player can't be reached.
std::shared_ptr<platform::ScriptService> makeScriptService(const CommandLine& line) {
  switch (line.player) {
    case CommandLine::Player::Demo:
      return platform::makeDemoScriptService();
    case CommandLine::Player::Osascript:
      return std::make_shared<platform::OsascriptRunner>(line.osascriptProgram);
    case CommandLine::Player::Default:
    case CommandLine::Player::Mpris: {
#ifdef MELOBARMPRIS_AVAILABLE
      // By default: follow the active MPRIS player.
      std::optional<std::string> name;
      if (line.player == CommandLine::Player::Mpris) {
        name = line.playerName;
      }
      return platform::makeMprisScriptService(platform::MprisOptions{name, "Audrix"});
#else
      if (line.player == CommandLine::Player::Default) {
        return platform::makeDemoScriptService();  // a build without MPRIS support
      }
      std::cerr << "melobar: --player needs MPRIS support, which this build does not have\n";
      return nullptr;
#endif
    }
  }
  return nullptr;
}

bool displayAvailable() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

// The desktop backend when there is a display to use; none for headless. Qt is a module,
// loaded only here: a headless run never maps it.
std::unique_ptr<platform::ui::UiBackend> makeDesktopBackend(int& argc, char** argv) {
  std::string error;
  auto desktop = platform::ui::loadDesktopBackend("melobar-qt", argc, argv, error);
  if (!desktop) {
    std::cerr << "melobar: " << error << ", running headless\n";
    return nullptr;
  }
  platform::RunLoop::main().install(std::move(desktop->eventLoop));
  return std::move(desktop->backend);
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine::Result parsed =
      CommandLine::parse(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  if (!parsed.commandLine) {
    std::cerr << parsed.error << '\n';
    return badArguments;
  }
  const CommandLine& line = *parsed.commandLine;
  if (line.help) {
    std::cout << usageText();
    return EXIT_SUCCESS;
  }
  if (line.version) {
    std::cout << versionText();
    return EXIT_SUCCESS;
  }

  useProgramResources();
  std::unique_ptr<platform::ui::UiBackend> backend;
  if (!line.headless && displayAvailable()) {
    backend = makeDesktopBackend(argc, argv);
  }
  if (!backend) {
    platform::RunLoop::main().install(platform::makeSystemEventLoop());
    // Without windows the status item goes to standard output, one JSON line per change.
    backend = std::make_unique<platform::headless::HeadlessBackend>(&std::cout);
  }
  platform::ui::installUiBackend(std::move(backend));

  std::shared_ptr<platform::ScriptService> service = makeScriptService(line);
  if (!service) {
    platform::ui::installUiBackend(nullptr);
    return EXIT_FAILURE;
  }
  platform::setScriptService(std::move(service));
  Audrix::followPlayerChanges();

  const TerminationSignals signals;
  // Pending artwork transfers end as soon as the loop has, without waiting for them, and while
  // the views still live: a cancelled transfer's completion then never holds the last reference
  // to an image view on a loader thread.
  const int status = platform::ui::applicationMain(
      argc, argv, [] { return std::make_unique<AppDelegate>(); },
      [] { platform::UrlSession::shared().shutdown(); });
  // The backend goes before main returns: a desktop toolkit torn down among the exit-time
  // destructors may find its own globals already gone.
  platform::ui::installUiBackend(nullptr);
  return status;
}
