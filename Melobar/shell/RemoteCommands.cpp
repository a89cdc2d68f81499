/*
 * Builds the commands that the running instance serves: one for each row of remoteCommands, chosen
 * by its action name, and a last one that selects a player by name. Play/pause, next and previous
 * go through one shared CommandPacing; the other rows go to the application directly.
 */
#include "shell/RemoteCommands.h"

#include <memory>
#include <string>

#include "Audrix/Audrix.h"
#include "platform/ui/Application.h"
#include "shell/CommandPacing.h"

std::vector<platform::ui::InstanceCommand> instanceCommands() {
  // Player commands are paced; the panel and Quit act at once (Quit and a termination signal
  // are never held up behind the player).
  auto pacing = std::make_shared<CommandPacing>([](std::string_view action) {
    platform::ui::Application::shared().sendAction(action, nullptr, nullptr);
  });
  std::vector<platform::ui::InstanceCommand> commands;
  for (const RemoteCommand& command : remoteCommands) {
    const std::string action(command.action);
    std::function<void()> perform;
    if (action.empty()) {
      perform = [] { platform::ui::Application::shared().terminate(nullptr); };
    } else if (action == "togglePlay:") {
      // Each closure holds a share of the pacing, which keeps it alive after this function
      // returns.
      perform = [pacing] { pacing->togglePlay(); };
    } else if (action == "goRight:" || action == "goLeft:") {
      perform = [pacing, direction = action == "goRight:" ? 1 : -1] { pacing->skip(direction); };
    } else {
      perform = [action] {
        platform::ui::Application::shared().sendAction(action, nullptr, nullptr);
      };
    }
    commands.push_back({std::string(command.method), std::move(perform)});
  }
  platform::ui::InstanceCommand select{std::string(selectPlayerMethod), {}};
  select.performWithText = [](const std::string& name) -> std::optional<std::string> {
    // No value means success; a string is the reason for the refusal.
    if (Audrix::followPlayer(name)) {
      return std::nullopt;
    }
    return "no player " + name + " on the session bus";
  };
  commands.push_back(std::move(select));
  return commands;
}
