#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"

// mpv with the mpv-mpris plugin on the current session bus, playing short tagged audio files
// made for the test: OGG Vorbis from sox with TITLE and ARTIST comments (and ALBUM where one is
// given), and a cover.png beside them (which mpv-mpris reports as mpris:artUrl).
class MpvPlayer {
 public:
  struct Track {
    std::string title;
    std::string artist;
    int seconds = 30;
    std::string album{};  // none when empty
  };

  // Writes the files into `folder` and starts mpv on them; once constructed,
  // org.mpris.MediaPlayer2.mpv is on the bus (the test fails if it is not within 10 s).
  MpvPlayer(std::vector<Track> tracks, const std::string& folder, bool startPaused = false);
  ~MpvPlayer();

  static constexpr const char* kBusName = "org.mpris.MediaPlayer2.mpv";
  std::string coverUrl() const { return "file://" + folder_ + "/cover.png"; }
  ChildProcess& process() { return *process_; }
  void kill();

 private:
  std::string folder_;
  std::unique_ptr<ChildProcess> process_;
};

// Waits until `busName` has an owner (true) or `within` passes (false).
bool waitForBusName(const std::string& busName, std::chrono::milliseconds within,
                    bool owned = true);
