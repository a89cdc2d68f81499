#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Audrix/Audrix.h"
#include "platform/DemoPlayer.h"
#include "platform/RunLoop.h"
#include "platform/ScriptService.h"

namespace {

// The demo player on a manual clock, installed as the process's script service.
void installDemoPlayer() {
  platform::RunLoop::main().install(std::make_unique<platform::ManualEventLoop>());
  platform::setScriptService(platform::makeDemoScriptService());
}

// The same query straight to the service: the baseline that the bridge's own work adds to.
void BM_QueryStraightToService(benchmark::State& state) {
  installDemoPlayer();
  const auto service = platform::scriptService();
  const std::string script =
      "if application \"Audrix\" is running then tell application \"Audrix\" to get player "
      "state";
  for (auto _ : state) {
    benchmark::DoNotOptimize(service->execute(script));
  }
}
BENCHMARK(BM_QueryStraightToService);

void BM_QueryThroughBridge(benchmark::State& state) {
  installDemoPlayer();
  for (auto _ : state) {
    benchmark::DoNotOptimize(Audrix::playerState());
  }
}
BENCHMARK(BM_QueryThroughBridge);

// Everything the panel reads on one refresh tick (eight exchanges with the player).
void BM_PanelRefreshReads(benchmark::State& state) {
  installDemoPlayer();
  const auto track = Audrix::currentTrack();
  for (auto _ : state) {
    benchmark::DoNotOptimize(Audrix::playerState());
    benchmark::DoNotOptimize(track->title());
    benchmark::DoNotOptimize(track->artist());
    benchmark::DoNotOptimize(track->artworkUrl());
    benchmark::DoNotOptimize(track->positionPercentage());
    benchmark::DoNotOptimize(track->position());
    benchmark::DoNotOptimize(track->duration());
  }
  state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_PanelRefreshReads);

// A seek: the duration query, the number written, the command parsed by the player.
void BM_Seek(benchmark::State& state) {
  installDemoPlayer();
  const auto track = Audrix::currentTrack();
  for (auto _ : state) {
    track->setPositionPercentage(0.25);
  }
}
BENCHMARK(BM_Seek);

}  // namespace
