/*
 * Prepares media files with sox and convert, then runs mpv on them and waits for its name on the
 * session bus. The constructor goes in that order because mpv gets the finished file paths on its
 * command line. Failed steps are recorded as test failures but do not stop the constructor. The
 * bus wait is a free function that polls over a connection of its own, so tests can also use it
 * for other names, or to see a name go away.
 */
#include "MpvPlayer.h"

#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>
#include <signal.h>

#include <thread>

namespace {

constexpr const char* kPlugin = "/usr/lib/mpv-mpris/mpris.so";

}  // namespace

// With `owned` false it waits for the name to lose its owner instead. The check comes before the
// deadline test, so even a zero `within` asks the bus once.
bool waitForBusName(const std::string& busName, std::chrono::milliseconds within, bool owned) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  auto connection = sdbus::createSessionBusConnection();
  auto bus = sdbus::createProxy(*connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
  do {
    bool hasOwner = false;
    bus->callMethod("NameHasOwner")
        .onInterface("org.freedesktop.DBus")
        .withArguments(busName)
        .storeResultsTo(hasOwner);
    if (hasOwner == owned)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (before(deadline));
  return false;
}

MpvPlayer::MpvPlayer(std::vector<Track> tracks, const std::string& folder, bool startPaused)
    : folder_(folder) {
  std::vector<std::string> argv = {"mpv",
                                   "--no-config",
                                   "--no-video",
                                   "--ao=null",
                                   "--idle=no",
                                   "--no-terminal",
                                   "--script=" + std::string(kPlugin)};
  if (startPaused)
    argv.push_back("--pause");
  int index = 0;
  for (const Track& track : tracks) {
    // The index is raised first, so the files are track1.ogg, track2.ogg and so on, in playlist
    // order.
    const std::string file = folder_ + "/track" + std::to_string(++index) + ".ogg";
    // A quiet tone: loud enough not to be silence, low enough that sox does not clip it.
    std::vector<std::string> sox = {"sox", "-n", "--comment", "TITLE=" + track.title};
    sox.insert(sox.end(), {"--add-comment", "ARTIST=" + track.artist});
    if (!track.album.empty())
      sox.insert(sox.end(), {"--add-comment", "ALBUM=" + track.album});
    // Order matters to sox: the comment options belong to the output file that follows them, and
    // the effects come last.
    sox.insert(sox.end(),
               {file, "synth", std::to_string(track.seconds), "sine", "440", "vol", "0.5"});
    EXPECT_TRUE(outputOf(sox)) << "sox could not write " << file;
    argv.push_back(file);
  }
  EXPECT_TRUE(outputOf({"convert", "-size", "4x4", "xc:red", folder_ + "/cover.png"}))
      << "no cover image";
  process_ = std::make_unique<ChildProcess>(argv);
  EXPECT_TRUE(waitForBusName(kBusName, std::chrono::seconds(10))) << "mpv is not on the bus";
}

MpvPlayer::~MpvPlayer() {
  process_->stop();
}

// SIGKILL cannot be caught, so mpv gets no chance to clean up, as in a crash. `process_` stays set
// for the destructor.
void MpvPlayer::kill() {
  process_->sendSignal(SIGKILL);
  process_->waitForExit(std::chrono::seconds(5));
}
