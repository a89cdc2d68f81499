#include "MprisBackend.h"
#include "platform/MprisPlayer.h"

namespace platform {

std::shared_ptr<ScriptService> makeMprisScriptService(const MprisOptions& options) {
  // The bus is reached (and reached again after a loss) by the backend's own thread: making
  // the service never waits for it.
  auto backend = std::make_shared<mpris::MprisBackend>(options, mpris::BackendSettings::standard());
  return std::make_shared<PlayerScriptFrontEnd>(options.applicationName, std::move(backend));
}

}  // namespace platform
