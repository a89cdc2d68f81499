#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/DemoPlayer.h"
#include "platform/NotificationCenter.h"
#include "platform/OsascriptRunner.h"
#include "platform/RunLoop.h"

namespace {

// One guarded query through the front end to the demo player: what every poll of the bridge
// costs before any real player is involved.
void BM_DemoQueryThroughFrontEnd(benchmark::State& state) {
  platform::RunLoop::main().install(std::make_unique<platform::ManualEventLoop>());
  auto service = platform::makeDemoScriptService();
  const std::string script =
      "if application \"Audrix\" is running then tell application \"Audrix\" to get player "
      "position";
  for (auto _ : state) {
    benchmark::DoNotOptimize(service->execute(script));
  }
}
BENCHMARK(BM_DemoQueryThroughFrontEnd);

// A post reaching N observers, as the update notification does on every refresh.
void BM_PostToObservers(benchmark::State& state) {
  platform::NotificationCenter center;
  std::vector<int> observers(static_cast<std::size_t>(state.range(0)));
  long calls = 0;
  for (auto& observer : observers) {
    center.addObserver(&observer, "n", [&calls](const platform::Notification&) { ++calls; });
  }
  for (auto _ : state) {
    center.post("n", nullptr);
  }
  benchmark::DoNotOptimize(calls);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PostToObservers)->Arg(1)->Arg(8)->Arg(64);

// A worker's synchronous hand-off to a main thread that runs the system loop: the price of
// handing a downloaded picture to the panel.
void BM_DispatchSyncMainRoundTrip(benchmark::State& state) {
  std::mutex mutex;
  std::condition_variable ready;
  bool running = false;
  std::thread mainThread([&] {
    platform::RunLoop::main().install(platform::makeSystemEventLoop());
    platform::RunLoop::main().post([&] {
      std::lock_guard lock(mutex);
      running = true;
      ready.notify_all();
    });
    platform::RunLoop::main().run();
  });
  {
    std::unique_lock lock(mutex);
    ready.wait(lock, [&] { return running; });
  }
  int value = 0;
  for (auto _ : state) {
    platform::dispatchSyncMain([&value] { ++value; });
  }
  platform::RunLoop::main().stop();
  mainThread.join();
  benchmark::DoNotOptimize(value);
}
BENCHMARK(BM_DispatchSyncMainRoundTrip)->UseRealTime();

// One script run as a process (here /bin/true): the floor under every --osascript query.
void BM_OsascriptProcess(benchmark::State& state) {
  platform::OsascriptRunner runner("true");
  for (auto _ : state) {
    benchmark::DoNotOptimize(runner.execute("get player state"));
  }
}
BENCHMARK(BM_OsascriptProcess)->UseRealTime();

// A panel refresh through the runner as the bridge sends it (the status item's three queries,
// then the panel's nine), with the tests' shell stand-in as the program: what it must fit into
// the refresh's bound. Each refresh after a pause that starts a new one.
void BM_OsascriptPanelRefresh(benchmark::State& state) {
  platform::OsascriptRunner runner(MELOBAR_STANDIN);
  const std::string guard =
      "if application \"Audrix\" is running then tell application \"Audrix\" to ";
  const char* queries[] = {"get player state",
                           "get artist of current track",
                           "get name of current track",
                           "get artwork url of current track",
                           "get artwork url of current track",
                           "get artist of current track",
                           "get name of current track",
                           "get duration of current track",
                           "get player position",
                           "get player position",
                           "get duration of current track",
                           "get player state"};
  const auto gap = platform::CallBudget::refreshLimits().gap;
  for (auto _ : state) {
    state.PauseTiming();
    std::this_thread::sleep_for(gap + std::chrono::milliseconds(5));
    state.ResumeTiming();
    for (const char* query : queries) {
      benchmark::DoNotOptimize(runner.execute(guard + query));
    }
  }
}
BENCHMARK(BM_OsascriptPanelRefresh)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace
