// What the MPRIS backend costs: one bar refresh (state, artist, title) and one panel refresh
// (artwork address twice, artist, title, duration and position for the slider, position,
// duration, state) through the bridge, against mpv playing on a private bus, beside one raw
// GetAll and nine raw Gets on a connection of the benchmark's own; the calls each refresh
// sends mpv (counted by dbus-monitor); a minute of the program's own delegate with the panel
// closed and open; and what the time-out bounds when the player hangs.
//
// Times are wall clock; "CPU" is the whole process (the main and the D-Bus thread).
#include <benchmark/benchmark.h>
#include <sdbus-c++/sdbus-c++.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "Audrix/Audrix.h"
#include "BusCallCounter.h"
#include "FakeMprisPlayer.h"
#include "MpvPlayer.h"
#include "PrivateSessionBus.h"
#include "platform/CallBudget.h"
#include "platform/MprisPlayer.h"
#include "platform/RunLoop.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/ui/Application.h"
#include "platform/ui/Backend.h"
#include "shell/AppDelegate.h"
#include "shell/ProgramResources.h"

namespace {

using Clock = std::chrono::steady_clock;

// The bus daemon's own process, as it tells of itself.
pid_t daemonPid() {
  auto connection = sdbus::createSessionBusConnection();
  auto proxy = sdbus::createProxy(*connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
  std::uint32_t pid = 0;
  proxy->callMethod("GetConnectionUnixProcessID")
      .onInterface("org.freedesktop.DBus")
      .withArguments(std::string("org.freedesktop.DBus"))
      .storeResultsTo(pid);
  return static_cast<pid_t>(pid);
}

// The peers live for the whole run; they are made by the first benchmark that needs them.
struct Peers {
  Peers() {
    loop = static_cast<platform::ManualEventLoop*>(
        platform::RunLoop::main().install(std::make_unique<platform::ManualEventLoop>()));
    platform::ui::installUiBackend(std::make_unique<platform::headless::HeadlessBackend>());
    mpv = std::make_unique<MpvPlayer>(
        std::vector<MpvPlayer::Track>{{"Bench Song", "The Benchmarks", 600}}, bus.folder());
    service = platform::makeMprisScriptService({});
    platform::setScriptService(service);
    Audrix::followPlayerChanges();
    // Until mpv has loaded the file, its metadata is empty.
    for (int i = 0; i < 500 && Audrix::currentTrack()->title() != "Bench Song"; ++i) {
      pump(std::chrono::milliseconds(10));
    }
    owner = ownerOf(MpvPlayer::kBusName);
    daemon = daemonPid();
    counter = std::make_unique<BusCallCounter>(bus.address(), owner);
    connection = sdbus::createSessionBusConnection();
    // Addressed by its unique name, as the bridge does, so that the counter sees these too.
    proxy = sdbus::createProxy(*connection, owner, "/org/mpris/MediaPlayer2");
  }
  ~Peers() {
    platform::setScriptService(nullptr);
    service.reset();
    platform::ui::installUiBackend(nullptr);
  }

  // Runs the main loop for `duration`, its clock keeping up with the real one, looking for
  // work every `step`.
  void pump(std::chrono::milliseconds duration,
            std::chrono::milliseconds step = std::chrono::milliseconds(2)) {
    const auto end = Clock::now() + duration;
    do {
      const auto now = Clock::now();
      loop->advance(std::chrono::duration<double>(now - lastPump).count());
      lastPump = now;
      loop->runPending();
      std::this_thread::sleep_for(step);
    } while (Clock::now() < end);
  }

  PrivateSessionBus bus;
  platform::ManualEventLoop* loop = nullptr;
  Clock::time_point lastPump = Clock::now();
  std::unique_ptr<MpvPlayer> mpv;
  std::shared_ptr<platform::ScriptService> service;
  std::string owner;
  pid_t daemon = 0;
  std::unique_ptr<BusCallCounter> counter;
  std::unique_ptr<sdbus::IConnection> connection;
  std::unique_ptr<sdbus::IProxy> proxy;
};

Peers& peers() {
  static Peers instance;
  return instance;
}

double processCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// User and system time of another process, from /proc.
double cpuSecondsOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Fields after the command name, which is in parentheses and may hold spaces.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14 || i == 15)
      ticks += std::stod(field);
  }
  return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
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

// Runs `refresh` once per iteration, each a refresh of its own: between them (untimed) the
// loop takes the news and a pause longer than the gap that ends a refresh goes by.
template <class Refresh>
void refreshes(benchmark::State& state, Refresh refresh) {
  Peers& p = peers();
  if (Audrix::currentTrack()->title() != "Bench Song") {
    state.SkipWithError("mpv not ready");
    return;
  }
  const auto pause = std::chrono::duration_cast<std::chrono::milliseconds>(
                         platform::CallBudget::refreshLimits().gap) +
                     std::chrono::milliseconds(10);
  const int before = p.counter->settledCount();
  for (auto _ : state) {
    state.PauseTiming();
    p.pump(pause);
    state.ResumeTiming();
    refresh();
  }
  const int calls = p.counter->settledCount() - before;
  state.counters["calls"] =
      benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kAvgIterations);
}

void BM_BarRefreshThroughBridge(benchmark::State& state) {
  refreshes(state, barRefresh);
}
void BM_PanelRefreshThroughBridge(benchmark::State& state) {
  refreshes(state, panelRefresh);
}

// One GetAll of the player interface, straight over D-Bus.
void BM_RawGetAll(benchmark::State& state) {
  Peers& p = peers();
  const int before = p.counter->settledCount();
  for (auto _ : state) {
    auto call = p.proxy->createMethodCall("org.freedesktop.DBus.Properties", "GetAll");
    call << std::string("org.mpris.MediaPlayer2.Player");
    auto reply = p.proxy->callMethod(call, 1'000'000);
    std::map<std::string, sdbus::Variant> properties;
    reply >> properties;
    benchmark::DoNotOptimize(properties);
  }
  state.counters["calls"] = benchmark::Counter(
      static_cast<double>(p.counter->settledCount() - before), benchmark::Counter::kAvgIterations);
}

// The nine property reads a panel refresh once made: Metadata for the track's fields, Position
// for the position reads, PlaybackStatus for the state.
void BM_RawNineGets(benchmark::State& state) {
  Peers& p = peers();
  const char* reads[] = {"Metadata", "Metadata", "Metadata", "Metadata",      "Metadata",
                         "Position", "Position", "Metadata", "PlaybackStatus"};
  const int before = p.counter->settledCount();
  for (auto _ : state) {
    for (const char* property : reads) {
      auto call = p.proxy->createMethodCall("org.freedesktop.DBus.Properties", "Get");
      call << std::string("org.mpris.MediaPlayer2.Player") << std::string(property);
      auto reply = p.proxy->callMethod(call, 1'000'000);
      sdbus::Variant value;
      reply >> value;
      benchmark::DoNotOptimize(value);
    }
  }
  state.counters["calls"] = benchmark::Counter(
      static_cast<double>(p.counter->settledCount() - before), benchmark::Counter::kAvgIterations);
}

// A minute of the program's own delegate (its 5 s timer, and with the panel open the panel's
// 0.8 s one): the calls mpv received, and the CPU this process and mpv spent.
void BM_OneMinuteOfTheProgram(benchmark::State& state) {
  Peers& p = peers();
  const bool panelOpen = state.range(0) == 1;
  useProgramResources();  // the panel's interface file
  for (auto _ : state) {
    AppDelegate delegate;
    platform::ui::Application::shared().setDelegate(&delegate);
    delegate.applicationDidFinishLaunching({});
    if (panelOpen)
      delegate.showPopover(nullptr);
    p.pump(std::chrono::milliseconds(500));
    const int before = p.counter->settledCount();
    const double cpuBefore = processCpuSeconds();
    const double mpvBefore = cpuSecondsOf(p.mpv->process().pid());
    const double daemonBefore = cpuSecondsOf(p.daemon);
    // Timers fire up to a step late; the loop's own wake-ups cost little.
    p.pump(std::chrono::seconds(60), std::chrono::milliseconds(20));
    state.counters["calls"] = p.counter->settledCount() - before;
    state.counters["cpu_ms"] = (processCpuSeconds() - cpuBefore) * 1e3;
    state.counters["mpv_cpu_ms"] = (cpuSecondsOf(p.mpv->process().pid()) - mpvBefore) * 1e3;
    state.counters["daemon_cpu_ms"] = (cpuSecondsOf(p.daemon) - daemonBefore) * 1e3;
    delegate.closePopover(nullptr);
    delegate.applicationWillTerminate({});
    platform::ui::Application::shared().setDelegate(nullptr);
  }
}

// A bar refresh when the only player has just hung: the one GetAll waits out the bound, and
// the refresh is answered from what is known. Later refreshes cost the same until the player
// has been silent long enough to count as not running.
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
    p.pump(std::chrono::milliseconds(300));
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

BENCHMARK(BM_BarRefreshThroughBridge)
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->Iterations(200);
BENCHMARK(BM_PanelRefreshThroughBridge)
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->Iterations(200);
BENCHMARK(BM_RawGetAll)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_RawNineGets)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_OneMinuteOfTheProgram)
    ->ArgName("panel_open")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_BarRefreshHungPlayerFirstContact)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
