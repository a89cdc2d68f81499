#include "platform/DemoPlayer.h"

namespace platform {

std::shared_ptr<ScriptService> makeDemoScriptService() {
  return std::make_shared<PlayerScriptFrontEnd>("Audrix", std::make_shared<DemoPlayer>());
}

}  // namespace platform
