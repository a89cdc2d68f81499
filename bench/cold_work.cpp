// What the same small piece of work costs run back to back and run once after sleeping as a
// panel tick sleeps (0.8 s), and what the wake-up alone is charged: the CPU of this thread,
// from CLOCK_THREAD_CPUTIME_ID. The work reads and writes 20,000 cache lines spread over 4 MiB
// in a fixed order, as a refresh touches code and data spread over many libraries.
// Prints one line. Usage: cold_work [SLEEP_MS] [SLEEPS]
#include <poll.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

double threadCpuMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

class Work {
 public:
  Work() : memory_(4u << 20) {
    std::mt19937 random(1);
    std::uniform_int_distribution<std::size_t> line(0, memory_.size() / 64 - 1);
    for (auto& offset : offsets_) offset = line(random) * 64;
  }

  unsigned run() {
    unsigned sum = 0;
    for (const std::size_t offset : offsets_) {
      sum += memory_[offset];
      ++memory_[offset];
    }
    return sum;
  }

 private:
  std::vector<unsigned char> memory_;
  std::vector<std::size_t> offsets_ = std::vector<std::size_t>(20000);
};

}  // namespace

int main(int argc, char** argv) {
  const int sleepMs = argc > 1 ? std::atoi(argv[1]) : 800;
  const int sleeps = argc > 2 ? std::atoi(argv[2]) : 12;
  if (sleepMs <= 0 || sleeps <= 0) {
    std::fputs("usage: cold_work [SLEEP_MS] [SLEEPS]\n", stderr);
    return 2;
  }
  Work work;
  volatile unsigned sink = 0;
  for (int i = 0; i < 5; ++i) sink = sink + work.run();
  constexpr int kBackToBack = 200;
  const double warmStart = threadCpuMicroseconds();
  for (int i = 0; i < kBackToBack; ++i) sink = sink + work.run();
  const double warm = (threadCpuMicroseconds() - warmStart) / kBackToBack;
  double cold = 0.0;
  double wakeUp = 0.0;
  for (int i = 0; i < sleeps; ++i) {
    const double before = threadCpuMicroseconds();
    poll(nullptr, 0, sleepMs);
    const double woken = threadCpuMicroseconds();
    sink = sink + work.run();
    cold += threadCpuMicroseconds() - woken;
    wakeUp += woken - before;
  }
  cold /= sleeps;
  wakeUp /= sleeps;
  std::printf(
      "the same work back to back %.1f us, after %d ms asleep %.1f us (%.1f times), the wake-up "
      "alone %.1f us\n",
      warm, sleepMs, cold, cold / warm, wakeUp);
  return 0;
}
