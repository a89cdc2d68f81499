#include <sdbus-c++/Error.h>

#include <cstdio>

#include "MprisBackend.h"
#include "platform/MprisPlayer.h"

namespace platform {

std::shared_ptr<ScriptService> makeMprisScriptService(const MprisOptions& options) {
  try {
    auto backend =
        std::make_shared<mpris::MprisBackend>(options, mpris::BackendSettings::standard());
    return std::make_shared<PlayerScriptFrontEnd>(options.applicationName, std::move(backend));
  } catch (const sdbus::Error& error) {
    std::fprintf(stderr, "melobar: cannot reach the session bus for MPRIS players: %s\n",
                 error.getMessage().empty() ? error.getName().c_str() : error.getMessage().c_str());
    return nullptr;
  }
}

}  // namespace platform
