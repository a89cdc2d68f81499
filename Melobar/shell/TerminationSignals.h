#pragma once

#include <thread>

// Turns SIGINT and SIGTERM into the application's orderly termination on the main thread
// (applicationWillTerminate, then the main loop stops). The handler only writes a byte to a
// pipe; a watcher thread reads it and hands the termination to the main run loop. While an
// instance lives it owns both signals; destruction restores their default handling.
class TerminationSignals {
 public:
  TerminationSignals();
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

 private:
  void watch();
  int readFd_ = -1;
  std::thread watcher_;
};
