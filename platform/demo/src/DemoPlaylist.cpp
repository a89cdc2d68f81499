/*
 * Builds the playlist on the first call and returns a reference to that one list, which lasts
 * until the process ends.
 */
#include "platform/DemoPlayer.h"

namespace platform {

const std::vector<DemoTrack>& demoPlaylist() {
  static const std::vector<DemoTrack> playlist = {
      {"Nora Vale", "Harbour Lights", 32000, "demo/cover-1.png", "Low Tide"},
      {"The Paper Orchard", "Slow Satellites", 27500, "demo/cover-2.png", "Orbit Songs"},
      {"Ivo Marren", "Glasshouse Weather", 36250, "demo/cover-3.png", "Small Climates"},
  };
  return playlist;
}

}  // namespace platform
