#pragma once

#include <functional>
#include <thread>

namespace platform::headless {

// Watches the write end of a pipe (or socket) for its reader going away, on a thread of its
// own, and then runs `gone` once on that thread. A descriptor that is no pipe (a terminal, a
// file) never reports it. Destruction stops the watch and joins the thread.
class ReaderWatch {
 public:
  ReaderWatch(int descriptor, std::function<void()> gone);
  ~ReaderWatch();
  ReaderWatch(const ReaderWatch&) = delete;
  ReaderWatch& operator=(const ReaderWatch&) = delete;

 private:
  void watch(int descriptor);
  std::function<void()> gone_;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::thread thread_;
};

}  // namespace platform::headless
