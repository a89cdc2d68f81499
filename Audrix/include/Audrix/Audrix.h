#pragma once

// The player bridge: the only path to the player application "Audrix". Every query and command
// is one guarded AppleScript line run through the platform's script service.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Audrix/Export.h"
#include "Audrix/InternalNotification.h"
#include "Audrix/PlayerState.h"
#include "Audrix/Track.h"
#include "Audrix/Version.h"
#include "platform/NotificationCenter.h"
#include "platform/Object.h"

// Used only through its class-level members; the no-argument constructor does nothing.
class AUDRIX_API Audrix : public platform::Object {
 public:
  Audrix();
  ~Audrix() override;

  // Runs `command` addressed to the player, guarded so that nothing happens while it is not
  // running. The answer's text form, or none: player not running, script not made or failed
  // (then one "error: ..." line goes to standard output, or where platform::setScriptLogStream
  // sends it), or a result without text.
  static std::optional<std::string> executeAppleScriptWithString(const std::string& command);

  // Reading asks the player; only "kPSP" reads as playing, everything else as paused.
  // Writing sends "play" or "pause" and then always posts the update notification.
  static PlayerState playerState();
  static void setPlayerState(PlayerState state);

  // Extension: the player's sound volume, 0 to 100. Reading asks "get sound volume"; an answer
  // that is a number (as the track's numbers are read) counts, rounded to a whole number and
  // kept to 0-100. None when the player gives no such answer.
  static std::optional<int> soundVolume();
  // Sends "set sound volume to N" with `volume` clamped to 0-100 first, so that a caller
  // stepping past either end needs no check of its own. Then always posts the update
  // notification, as setting the player state does: the player has changed, and whoever shows
  // it reads it again.
  static void setSoundVolume(int volume);

  // Extension: the player application itself. Its own name for itself ("get name"; for MPRIS
  // players their Identity, e.g. "mpv"), none without an answer; whether "activate" can bring
  // its window forward ("get raisable": only the answer "true" counts); and "activate", which
  // asks it to. Activating changes nothing the bridge shows, so no notification follows.
  static std::optional<std::string> playerName();
  static bool playerCanRaise();
  static void raisePlayer();

  // Extension: the players there are to follow ("get players": MPRIS players on the bus), each
  // by the name --player takes and its own name for itself; empty without an answer.
  struct PlayerListing {
    std::string name;      // e.g. "vlc.instance42"
    std::string identity;  // e.g. "VLC media player"; the name when it gives none
  };
  static std::vector<PlayerListing> players();
  // The one the other members are about ("get followed player"); none when there is none.
  static std::optional<std::string> followedPlayer();
  // Follows the player `name` names (as --player, or its own name) from now on, until it quits
  // ("follow player NAME"): the name of the one followed, or none when there is no such player.
  // Then, either way, posts the update notification.
  static std::optional<std::string> followPlayer(const std::string& name);

  // The shared track, made on first access. Assigning replaces it and does nothing else; a null
  // track is ignored, so the result is never null. The first access is thread-safe; later reads
  // and assignments are not synchronised against each other.
  static std::shared_ptr<Track> currentTrack();
  static void setCurrentTrack(std::shared_ptr<Track> track);

  // Sends the skip command, then calls `completion` (if any) once, then posts the update
  // notification: all three always, in that order, on the calling thread.
  static void playNext(std::function<void()> completion = {});
  static void playPrevious(std::function<void()> completion = {});

  // The class itself as a sender: the object of the notifications the bridge posts.
  static platform::ObjectId classObject();

  // Extension: makes the current script service's own change announcements (a player that
  // changes track or state by itself, appears or vanishes) post the update notification with
  // the class as sender, on the main thread. Does nothing while no service is installed.
  static void followPlayerChanges();
};
