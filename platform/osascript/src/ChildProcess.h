#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace platform::detail {

struct ChildResult {
  enum class End {
    Exited,          // detail: the exit status
    Signaled,        // detail: the signal number
    CannotStart,     // detail: errno
    TimedOut,        // killed at the time limit
    OutputTooLarge,  // killed for writing more than the cap
    Lost,            // detail: errno of waitpid; the child was reaped elsewhere
  };
  End end = End::CannotStart;
  int detail = 0;
  std::string out;
  std::string err;
};

// Runs argv[0] (looked up in PATH) with argv, without a shell, standard input from /dev/null,
// and collects standard output and standard error in full. The child gets no other open file
// and runs in its own process group, which is killed when the time limit or the cap is hit.
// `extraVariable` ("NAME=VALUE"), when not empty, is added to the environment it inherits.
ChildResult runChild(const std::vector<std::string>& argv, std::chrono::microseconds timeLimit,
                     std::size_t outputCap, const std::string& extraVariable = {});

}  // namespace platform::detail
