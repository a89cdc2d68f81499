#include <mutex>

#include "Audrix/Audrix.h"

namespace {

struct SharedTrack {
  std::once_flag made;
  std::shared_ptr<Track> track;
};

// The shared track, made on first access. Never destroyed: the program may read it while
// other static objects end.
std::shared_ptr<Track>& sharedTrack() {
  static SharedTrack* const shared = new SharedTrack;
  std::call_once(shared->made, [] { shared->track = std::make_shared<Track>(); });
  return shared->track;
}

}  // namespace

std::shared_ptr<Track> Audrix::currentTrack() {
  return sharedTrack();
}

void Audrix::setCurrentTrack(std::shared_ptr<Track> track) {
  if (!track) {
    return;  // the property is never empty: every reader may use it without a check
  }
  sharedTrack() = std::move(track);
}
