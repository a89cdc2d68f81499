// Asks the demo player, through the installed bridge, for its state and track; then pauses it
// and checks that the bridge's update notification reaches this program's own observer, which
// holds only while the bridge and the program share one platform library.
#include <cstdio>
#include <optional>
#include <string>

#include "Audrix/Audrix.h"
#include "platform/DemoPlayer.h"
#include "platform/NotificationCenter.h"
#include "platform/ScriptService.h"

namespace {

int failures = 0;

void expect(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "consumer-cpp: FAILED: %s\n", what);
    ++failures;
  }
}

}  // namespace

int main() {
  platform::setScriptService(platform::makeDemoScriptService());

  expect(Audrix::playerState() == PlayerState::playing, "the demo player starts playing");
  const auto track = Audrix::currentTrack();
  expect(track->artist() == std::optional<std::string>("Nora Vale"), "artist of the first track");
  expect(track->title() == std::optional<std::string>("Harbour Lights"),
         "title of the first track");
  expect(track->duration() > 0.0, "the track has a duration");

  int posts = 0;
  int observer = 0;
  platform::NotificationCenter::defaultCenter().addObserver(
      &observer, InternalNotification::key(), [&](const platform::Notification&) { ++posts; });
  Audrix::setPlayerState(PlayerState::paused);
  platform::NotificationCenter::defaultCenter().removeObserver(&observer);
  expect(Audrix::playerState() == PlayerState::paused, "the demo player pauses");
  expect(posts == 1, "one update notification for the pause");

  std::printf("state=%s artist=%s title=%s\n", std::string(rawValue(Audrix::playerState())).c_str(),
              track->artist().value_or("<none>").c_str(),
              track->title().value_or("<none>").c_str());
  return failures == 0 ? 0 : 1;
}
