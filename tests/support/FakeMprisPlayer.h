#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"

// The tests' own MPRIS player (fake_mpris_player.py beside this file) on the current session
// bus, and the handle to steer it: set its properties with any D-Bus type, make it hang or
// vanish, read the calls it received. Starts in the constructor, stops in the destructor.
class FakeMprisPlayer {
 public:
  using Metadata = std::map<std::string, sdbus::Variant>;

  // Owns org.mpris.MediaPlayer2.NAME once constructed (the test fails if it does not).
  explicit FakeMprisPlayer(std::string name);
  ~FakeMprisPlayer();

  std::string busName() const { return "org.mpris.MediaPlayer2." + name_; }
  // `announce`: the player also sends PropertiesChanged, as real players do.
  void setProperty(const std::string& property, const sdbus::Variant& value, bool announce = false);
  void setMetadata(const Metadata& metadata, bool announce = false);
  // Plays `tracks` one after another from now, each for its mpris:length, with its Position
  // moving on, then stops; announces none of it, as a player that never sends
  // PropertiesChanged. A setMetadata ends it.
  void playTracks(const std::vector<Metadata>& tracks);
  // The player no longer has this Player property (GetAll leaves it out).
  void removeProperty(const std::string& property);
  void hang(bool hung);
  // Every later player call and property read is answered only after `delay`.
  void setDelay(std::chrono::milliseconds delay);
  void vanishOnNextCall();
  // Every later player call and property read fails with `message` (empty: answers again).
  void fail(const std::string& message);
  // The same for player calls and property writes only; reads are still answered.
  void failCommands(const std::string& message);
  // Announces `perSecond` Metadata changes a second for `seconds`; returns at once.
  void storm(unsigned perSecond, unsigned seconds);
  // Reports Stopped with empty Metadata, then after `gap` `metadata` playing, as Chromium
  // changes tracks; returns at once.
  void changeTrack(const Metadata& metadata, std::chrono::milliseconds gap);
  // Releases its bus name and takes it again, `count` times, one cycle per `period`.
  void flap(std::chrono::milliseconds period, unsigned count);
  bool flapping();
  std::vector<std::string> callLog();
  void clearLog();
  ChildProcess& process() { return *process_; }

 private:
  sdbus::MethodCall control(const char* method);

  std::string name_;
  std::unique_ptr<ChildProcess> process_;
  std::unique_ptr<sdbus::IConnection> connection_;
  std::unique_ptr<sdbus::IProxy> proxy_;
};
