#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"

// The tests' StatusNotifierWatcher and host (sni_host.py) on the session bus of the test
// process, fed commands through a FIFO. Its report lines are read while Qt's events keep
// running: the item answers the host from Qt's loop, so a test must never just block on it.
class SniHost {
 public:
  // Starts the host and waits (with a deadline) until it holds the watcher's name; `fifo` is
  // made when it isn't there.
  // `processName`: the name the host's process takes (as GNOME Shell's), if any; `options`:
  // sni_host.py's (--refuse, --hostless).
  explicit SniHost(const std::string& fifo, const std::string& processName = {},
                   const std::vector<std::string>& options = {});

  // Whether it came up and took the watcher's name.
  bool watching() const { return watching_; }
  // The next line that contains `text`; none when `limit` passes.
  std::optional<std::string> waitFor(const std::string& text,
                                     std::chrono::milliseconds limit = std::chrono::seconds(10));
  // Follows the label as the host learns it (read after registration, then by signal) until it
  // reads `expected`; false when `limit` passes first.
  bool labelBecomes(const std::string& expected,
                    std::chrono::milliseconds limit = std::chrono::seconds(10));
  // One command line (see sni_host.py).
  void command(const std::string& line);

 private:
  std::string fifo_;
  ChildProcess process_;
  bool watching_ = false;
};
