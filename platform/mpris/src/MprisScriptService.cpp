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
    // What to do first: the bus's own words ("Failed to open bus (No medium found)") help few.
    std::fprintf(stderr,
                 "melobar: no session bus to find music players on; start one (e.g. "
                 "dbus-run-session melobar) or use melobar --demo (%s)\n",
                 error.getMessage().empty() ? error.getName().c_str() : error.getMessage().c_str());
    return nullptr;
  }
}

}  // namespace platform
