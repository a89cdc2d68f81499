// How far the position the bridge shows (mpv's last reported Position moved on by Rate, with a
// re-sync now and then) strays from mpv's own, over a span of mpv playing one long track on a
// private bus: every second the bridge's position (one refresh through Audrix, as the panel's
// tick) beside mpv's Position read on a connection of the benchmark's own. Prints the largest
// lead and lag, and the largest step back the shown position took (what a re-sync costs).
// Usage: bench_position_drift [SECONDS]
#include <sdbus-c++/sdbus-c++.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "Audrix/Audrix.h"
#include "MpvPlayer.h"
#include "PrivateSessionBus.h"
#include "platform/MprisPlayer.h"
#include "platform/RunLoop.h"

int main(int argc, char** argv) {
  using Clock = std::chrono::steady_clock;
  const int span = argc > 1 ? std::atoi(argv[1]) : 300;
  auto* loop = static_cast<platform::ManualEventLoop*>(
      platform::RunLoop::main().install(std::make_unique<platform::ManualEventLoop>()));
  PrivateSessionBus bus;
  MpvPlayer mpv({{"Drift Song", "The Benchmarks", span + 120}}, bus.folder());
  auto service = platform::makeMprisScriptService({});
  platform::setScriptService(service);
  auto lastPump = Clock::now();
  const auto pump = [&](std::chrono::milliseconds duration) {
    const auto end = Clock::now() + duration;
    do {
      const auto now = Clock::now();
      loop->advance(std::chrono::duration<double>(now - lastPump).count());
      lastPump = now;
      loop->runPending();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (Clock::now() < end);
  };
  for (int i = 0; i < 500 && Audrix::currentTrack()->title() != "Drift Song"; ++i)
    pump(std::chrono::milliseconds(10));
  if (Audrix::currentTrack()->title() != "Drift Song") {
    std::fprintf(stderr, "position_drift: mpv's track never showed\n");
    return 1;
  }
  auto connection = sdbus::createSessionBusConnection();
  auto proxy = sdbus::createProxy(*connection, MpvPlayer::kBusName, "/org/mpris/MediaPlayer2");
  const auto mpvSeconds = [&] {
    sdbus::Variant value =
        proxy->getProperty("Position").onInterface("org.mpris.MediaPlayer2.Player");
    return static_cast<double>(value.get<std::int64_t>()) / 1e6;
  };

  double lead = -1e9, lag = 1e9, stepBack = 0.0;
  double previous = -1.0;
  auto previousAt = Clock::now();
  for (int second = 0; second < span; ++second) {
    pump(std::chrono::milliseconds(1000));
    const auto at = Clock::now();
    const double shown = Audrix::currentTrack()->position();
    const double own = mpvSeconds();
    const double drift = shown - own;
    lead = std::max(lead, drift);
    lag = std::min(lag, drift);
    if (previous >= 0.0) {
      const double expected = previous + std::chrono::duration<double>(at - previousAt).count();
      stepBack = std::max(stepBack, expected - shown);
    }
    previous = shown;
    previousAt = at;
    if (second % 30 == 29)
      std::printf("%4d s: shown %.3f s, mpv %.3f s, drift %+.3f s\n", second + 1, shown, own,
                  drift);
  }
  std::printf(
      "over %d s: shown ahead of mpv by at most %+.3f s, behind by at most %+.3f s; "
      "largest step back of the shown position %.3f s\n",
      span, lead, lag, stepBack);
  platform::setScriptService(nullptr);
  return 0;
}
