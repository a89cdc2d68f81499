#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "BusNews.h"
#include "BusThread.h"
#include "FailureLog.h"
#include "PlayerDirectory.h"
#include "PostThrottle.h"
#include "RelapseBackoff.h"
#include "platform/CallBudget.h"
#include "platform/MprisPlayer.h"
#include "platform/PlayerBackend.h"
#include "platform/RunLoop.h"

namespace platform::mpris {

struct BackendSettings {
  // How a refresh (the burst of queries of one tick or notification) is told apart, and what
  // it may wait for the one GetAll it sends.
  CallBudget::Limits limits;
  // A player with a call unanswered this long has fallen silent and counts as not running.
  std::chrono::milliseconds silence;
  // Probing a silent player again: the interval, doubled on each relapse.
  RelapseBackoff::Limits probing;
  // At most one update post per this many seconds of the run loop's clock.
  double postPeriod;
  // How long after the start-up scan the players it found may take to answer before the
  // backend's start-up counts as settled without them.
  std::chrono::milliseconds startupBound;
  // How often a player trusted to announce its changes is read again all the same (0: every
  // refresh reads the player).
  std::chrono::milliseconds resyncEvery;
  BusThread::Settings bus;
  std::function<Clock::time_point()> now = Clock::now;

  static BackendSettings standard();
};

// The player backend over MPRIS. Made and used on the main thread, which never waits on the
// bus beyond one short bound per refresh: a D-Bus thread (BusThread) makes every call and hears
// every signal, and the main thread answers from what is known of each player (PlayerCache).
class MprisBackend final : public PlayerBackend {
 public:
  MprisBackend(const MprisOptions& options, BackendSettings settings);
  ~MprisBackend() override;

  bool isRunning() override;
  ScriptOutcome perform(const PlayerRequest& request) override;
  void setChangeHandler(std::function<void()> handler) override;
  // Settled once the start-up scan is over and every player it found has answered (or failed),
  // or `startupBound` after the scan: the player chosen then is the one the first refresh reads.
  void whenStartupSettled(std::function<void()> settled) override;

  // The bus name the bridge talks to now; none when no player is there (or answering).
  std::optional<std::string> chosenPlayer();

 private:
  struct MainSide;

  ScriptOutcome query(const PlayerEntry& player, const PlayerRequest& request);
  ScriptOutcome command(const PlayerEntry& player, PlayerCall call);
  ScriptOutcome setPosition(const PlayerEntry& player, double seconds);
  // What the player's root interface says, read once per player within the refresh's bound.
  PlayerIdentity identityOf(const PlayerEntry& player);
  // "get players": a line per player, its name as --player takes it, a tab, its Identity.
  std::string playerList();
  // "follow player NAME": pins the player NAME names, until it quits.
  ScriptOutcome follow(const std::string& name);

  BackendSettings settings_;
  CallBudget budget_;
  std::shared_ptr<MainSide> main_;
  // Last: it stops first, before the state its news is handed to.
  std::unique_ptr<BusThread> bus_;
};

}  // namespace platform::mpris
