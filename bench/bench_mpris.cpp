// What the MPRIS backend costs the main thread: one bar refresh (state, artist, title) and one
// panel refresh (artwork address twice, artist, title, duration and position for the slider,
// position, duration, state) through the bridge, against mpv playing on a private bus, beside
// the same number of raw D-Bus property reads on a connection of the benchmark's own. A hung
// player's refresh shows what the time-out bounds.
#include <benchmark/benchmark.h>
#include <sdbus-c++/sdbus-c++.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include "Audrix/Audrix.h"
#include "FakeMprisPlayer.h"
#include "MpvPlayer.h"
#include "PrivateSessionBus.h"
#include "platform/MprisPlayer.h"
#include "platform/RunLoop.h"

namespace {

// The peers live for the whole run; they are made by the first benchmark that needs them.
struct Peers {
  Peers() {
    loop = static_cast<platform::ManualEventLoop*>(
        platform::RunLoop::main().install(std::make_unique<platform::ManualEventLoop>()));
    mpv = std::make_unique<MpvPlayer>(
        std::vector<MpvPlayer::Track>{{"Bench Song", "The Benchmarks", 600}}, bus.folder());
    service = platform::makeMprisScriptService({});
    platform::setScriptService(service);
    // Until mpv has loaded the file, its metadata is empty.
    for (int i = 0; i < 500 && Audrix::currentTrack()->title() != "Bench Song"; ++i) {
      loop->runPending();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    connection = sdbus::createSessionBusConnection();
    proxy = sdbus::createProxy(*connection, MpvPlayer::kBusName, "/org/mpris/MediaPlayer2");
  }
  ~Peers() {
    platform::setScriptService(nullptr);
    service.reset();
  }

  PrivateSessionBus bus;
  platform::ManualEventLoop* loop = nullptr;
  std::unique_ptr<MpvPlayer> mpv;
  std::shared_ptr<platform::ScriptService> service;
  std::unique_ptr<sdbus::IConnection> connection;
  std::unique_ptr<sdbus::IProxy> proxy;
};

Peers& peers() {
  static Peers instance;
  return instance;
}

void barRefresh() {
  benchmark::DoNotOptimize(Audrix::playerState());
  auto track = Audrix::currentTrack();
  benchmark::DoNotOptimize(track->artist());
  benchmark::DoNotOptimize(track->title());
}

void panelRefresh() {
  auto track = Audrix::currentTrack();
  benchmark::DoNotOptimize(track->artworkUrl());
  benchmark::DoNotOptimize(track->artworkUrl());
  benchmark::DoNotOptimize(track->artist());
  benchmark::DoNotOptimize(track->title());
  benchmark::DoNotOptimize(track->positionPercentage());  // duration, then position
  benchmark::DoNotOptimize(track->position());
  benchmark::DoNotOptimize(track->duration());
  benchmark::DoNotOptimize(Audrix::playerState());
}

void BM_BarRefreshThroughBridge(benchmark::State& state) {
  Peers& p = peers();
  if (Audrix::currentTrack()->title() != "Bench Song")
    state.SkipWithError("mpv not ready");
  for (auto _ : state) barRefresh();
  p.loop->runPending();
}

void BM_PanelRefreshThroughBridge(benchmark::State& state) {
  Peers& p = peers();
  if (Audrix::currentTrack()->title() != "Bench Song")
    state.SkipWithError("mpv not ready");
  for (auto _ : state) panelRefresh();
  p.loop->runPending();
}

// The same number of property reads, straight over D-Bus: PlaybackStatus, then Metadata for
// the rest (Position for the position reads), as the bridge asks for them.
void BM_RawPropertyReads(benchmark::State& state) {
  Peers& p = peers();
  const bool panel = state.range(0) == 9;
  const char* bar[] = {"PlaybackStatus", "Metadata", "Metadata"};
  const char* panelReads[] = {"Metadata", "Metadata", "Metadata", "Metadata",      "Metadata",
                              "Position", "Position", "Metadata", "PlaybackStatus"};
  for (auto _ : state) {
    const int count = panel ? 9 : 3;
    for (int i = 0; i < count; ++i) {
      auto call = p.proxy->createMethodCall("org.freedesktop.DBus.Properties", "Get");
      call << std::string("org.mpris.MediaPlayer2.Player")
           << std::string(panel ? panelReads[i] : bar[i]);
      auto reply = p.proxy->callMethod(call, 1'000'000);
      sdbus::Variant value;
      reply >> value;
      benchmark::DoNotOptimize(value);
    }
  }
}

// A bar refresh when the only player has just hung: the first call waits out the time-out,
// the rest of the refresh finds the player not running. Later refreshes cost nothing.
void BM_BarRefreshHungPlayerFirstContact(benchmark::State& state) {
  Peers& p = peers();
  p.mpv.reset();
  FakeMprisPlayer fake("hung");
  for (auto _ : state) {
    state.PauseTiming();
    p.loop->runPending();
    // A fresh backend each round, made while the player answers: the refresh is the first to
    // meet it hung.
    auto service = platform::makeMprisScriptService({});
    platform::setScriptService(service);
    fake.hang(true);
    state.ResumeTiming();
    barRefresh();
    state.PauseTiming();
    fake.hang(false);
    platform::setScriptService(nullptr);
    service.reset();
    state.ResumeTiming();
  }
}

BENCHMARK(BM_BarRefreshThroughBridge)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawPropertyReads)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PanelRefreshThroughBridge)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawPropertyReads)->Arg(9)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BarRefreshHungPlayerFirstContact)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
