// melobar: picks the player and the UI backend from the command line, then hands the process to
// the application main loop with an AppDelegate.

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Audrix/Audrix.h"
#include "platform/DemoPlayer.h"
#include "platform/OsascriptRunner.h"
#include "platform/RunLoop.h"
#include "platform/ScriptLog.h"
#include "platform/ScriptService.h"
#include "platform/UrlSession.h"
#include "platform/bus/BusCommands.h"
#include "platform/bus/SessionNotifier.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/ui/Application.h"
#include "platform/ui/Backend.h"
#include "platform/ui/DesktopModule.h"
#include "shell/AppDelegate.h"
#include "shell/CommandLine.h"
#include "shell/ProgramResources.h"
#include "shell/RemoteCommands.h"
#include "shell/TerminationSignals.h"
#include "shell/ToolkitInput.h"
#include "shell/TrackNotifications.h"

#ifdef MELOBARMPRIS_AVAILABLE
#include "platform/MprisPlayer.h"
#endif

namespace {

constexpr int badArguments = 2;

// melobar --toggle-panel and its kin: one command to the running desktop instance.
int sendToRunningInstance(const std::string& method, const std::optional<std::string>& argument) {
  const platform::bus::SendResult result =
      platform::bus::sendCommand(std::string(instanceBusName), method, argument);
  switch (result.delivery) {
    case platform::bus::Delivery::Delivered:
      return EXIT_SUCCESS;
    case platform::bus::Delivery::Refused:
      std::cerr << "melobar: " << result.detail << '\n';
      return EXIT_FAILURE;
    case platform::bus::Delivery::NoInstance:
      std::cerr << "melobar: no Melobar is running on this desktop (start one with melobar)\n";
      return EXIT_FAILURE;
    case platform::bus::Delivery::NoBus:
      std::cerr << "melobar: no session bus to reach a running Melobar on; run the command "
                   "inside the desktop session that runs it ("
                << result.detail << ")\n";
      return EXIT_FAILURE;
    case platform::bus::Delivery::Failed:
      break;
  }
  std::cerr << "melobar: the running Melobar could not be reached: " << result.detail << '\n';
  return EXIT_FAILURE;
}

platform::headless::StatusFormat statusFormat(CommandLine::Format format) {
  switch (format) {
    case CommandLine::Format::Waybar:
      return platform::headless::StatusFormat::Waybar;
    case CommandLine::Format::Text:
      return platform::headless::StatusFormat::Text;
    case CommandLine::Format::Json:
      break;
  }
  return platform::headless::StatusFormat::Json;
}

// None, with the reason on standard error, when the chosen player can't be reached.
std::shared_ptr<platform::ScriptService> makeScriptService(const CommandLine& line) {
  switch (line.player) {
    case CommandLine::Player::Demo:
      return platform::makeDemoScriptService();
    case CommandLine::Player::Osascript: {
      auto runner = std::make_shared<platform::OsascriptRunner>(line.osascriptProgram);
      if (const auto reason = runner->whyNotRunnable()) {
        std::cerr << "melobar: " << *reason << '\n';
        return nullptr;
      }
      return runner;
    }
    case CommandLine::Player::Default:
    case CommandLine::Player::Mpris: {
#ifdef MELOBARMPRIS_AVAILABLE
      // By default: follow the active MPRIS player.
      std::optional<std::string> name;
      if (line.player == CommandLine::Player::Mpris) {
        name = line.playerName;
      }
      return platform::makeMprisScriptService(
          platform::MprisOptions{name, "Audrix", line.ignoredPlayers});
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

extern "C" void onBrokenPipe(int) {}

// A write to a pipe without a reader then fails with EPIPE instead of ending the process. A
// handler of its own, not SIG_IGN: the player programs it starts get the default back at exec.
void writesFailOnBrokenPipe() {
  struct sigaction action {};
  action.sa_handler = onBrokenPipe;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGPIPE, &action, nullptr);
}

bool displayAvailable(const CommandLine& line) {
  // Qt's -platform names its own (offscreen, a display of its own ...).
  if (std::find(line.toolkitOptions.begin(), line.toolkitOptions.end(), "-platform") !=
          line.toolkitOptions.end() ||
      std::any_of(line.toolkitOptions.begin(), line.toolkitOptions.end(),
                  [](const std::string& o) { return o.starts_with("-platform="); })) {
    return true;
  }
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

  if (!line.command.empty()) {
    return sendToRunningInstance(line.command, line.commandArgument);
  }

  useProgramResources();
  // The delegate whose status item is printed, for the details behind its text; none once
  // the loop has ended and the delegate is on its way out.
  AppDelegate* shownBy = nullptr;
  std::unique_ptr<platform::ui::UiBackend> backend;
  if (!line.headless && displayAvailable(line)) {
    if (const auto problem = toolkitInputProblem(line, processToolkitEnvironment())) {
      std::cerr << *problem << '\n';
      return badArguments;
    }
    backend = makeDesktopBackend(argc, argv);
  }
  // A second instance found out only once the bus answered, after this one had started.
  int lateStatus = EXIT_SUCCESS;
  if (backend) {
    const auto alreadyRunning = [] {
      std::cerr << "melobar: Melobar is running already on this desktop (melobar "
                   "--toggle-panel opens its panel, melobar --quit ends it)\n";
    };
    const auto claimedLate = [&lateStatus, alreadyRunning](platform::ui::InstanceClaim claim) {
      if (claim == platform::ui::InstanceClaim::AlreadyRunning) {
        alreadyRunning();
        lateStatus = EXIT_FAILURE;
        platform::ui::Application::shared().terminate(nullptr);
      }
    };
    switch (backend->claimInstance(std::string(instanceBusName), instanceCommands(), claimedLate)) {
      case platform::ui::InstanceClaim::Claimed:
      case platform::ui::InstanceClaim::Pending:  // a bus that keeps silent: decided later
        break;
      case platform::ui::InstanceClaim::AlreadyRunning:
        alreadyRunning();
        // The loop on Qt goes before Qt does.
        platform::RunLoop::main().install(platform::makeSystemEventLoop());
        backend.reset();
        return EXIT_FAILURE;
      case platform::ui::InstanceClaim::Unavailable:
        std::cerr << "melobar: no session bus, so melobar --toggle-panel and the other commands "
                     "cannot reach this instance\n";
        break;
    }
  } else {
    platform::RunLoop::main().install(platform::makeSystemEventLoop());
    // A reader that went away shows as a failed write or on the watched descriptor, and ends
    // the run with status 0, never by the signal.
    writesFailOnBrokenPipe();
    platform::headless::StatusOutput output;
    output.stream = &std::cout;
    output.format = statusFormat(line.format);
    output.descriptor = STDOUT_FILENO;
    output.once = line.once;
    // --once waits for the player found at start, then prints what it said.
    output.whenReady = [&shownBy](std::function<void()> print) {
      const auto service = platform::scriptService();
      if (!service) {
        print();
        return;
      }
      service->whenStartupSettled([&shownBy, print = std::move(print)] {
        if (shownBy != nullptr) {
          shownBy->postUpdateNotification();
        }
        print();
      });
    };
    output.nowPlaying = [&shownBy]() -> std::optional<platform::headless::NowPlaying> {
      if (shownBy == nullptr) {
        return std::nullopt;
      }
      return platform::headless::NowPlaying{shownBy->shownArtist(), shownBy->shownTitle(),
                                            shownBy->shownState() == PlayerState::playing,
                                            shownBy->shownText()};
    };
    backend = std::make_unique<platform::headless::HeadlessBackend>(std::move(output));
    // Standard output carries status lines only: a bar parses it.
    platform::setScriptLogStream(platform::ScriptLogStream::StandardError);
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
  std::unique_ptr<TrackNotifications> notifications;
  if (line.notify) {
    notifications = std::make_unique<TrackNotifications>(
        platform::bus::makeSessionNotifier("Melobar", "melobar", std::cerr));
  }
  // Pending artwork transfers end as soon as the loop has, without waiting for them, and while
  // the views still live: a cancelled transfer's completion then never holds the last reference
  // to an image view on a loader thread.
  const int status = platform::ui::applicationMain(
      argc, argv,
      [&shownBy, &line] {
        auto delegate = std::make_unique<AppDelegate>();
        delegate->setTitleFormat({line.textTemplate, line.maxLength});
        shownBy = delegate.get();
        return delegate;
      },
      [&shownBy, &notifications] {
        shownBy = nullptr;
        notifications.reset();
        platform::UrlSession::shared().shutdown();
      });
  // The backend goes before main returns: a desktop toolkit torn down among the exit-time
  // destructors may find its own globals already gone.
  platform::ui::installUiBackend(nullptr);
  return status != EXIT_SUCCESS ? status : lateStatus;
}
