#include "shell/RemoteCommands.h"

#include <string>

#include "platform/ui/Application.h"

std::vector<platform::ui::InstanceCommand> instanceCommands() {
  std::vector<platform::ui::InstanceCommand> commands;
  for (const RemoteCommand& command : remoteCommands) {
    commands.push_back({std::string(command.method), [action = std::string(command.action)] {
                          auto& application = platform::ui::Application::shared();
                          if (action.empty()) {
                            application.terminate(nullptr);
                          } else {
                            application.sendAction(action, nullptr, nullptr);
                          }
                        }});
  }
  return commands;
}
