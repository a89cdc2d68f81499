#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// A program a test starts and stops itself: spawned with the test's environment, its standard
// output optionally read line by line with a deadline, and killed and reaped when destroyed.
class ChildProcess {
 public:
  // Capture: standard output is read by readLine; CaptureBoth: standard error as well, by
  // readErrorLine (read it, or the program may fill the pipe and wait).
  enum class Output { Inherit, Capture, CaptureBoth };

  // argv[0] is a path or a name looked up in PATH. Fails the test (and gives a process that is
  // not running) when it cannot be started.
  explicit ChildProcess(std::vector<std::string> argv, Output output = Output::Inherit);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool running();

  // One line of standard output without its line feed; none at end of output or when `within`
  // passes first.
  std::optional<std::string> readLine(std::chrono::milliseconds within);
  // The same for standard error (Output::CaptureBoth).
  std::optional<std::string> readErrorLine(std::chrono::milliseconds within);

  void sendSignal(int signal);
  // The exit status (or 128 + signal) once it has ended; none when `within` passes first.
  std::optional<int> waitForExit(std::chrono::milliseconds within);
  // SIGTERM, then SIGKILL if it is still there after `grace`; reaps it.
  void stop(std::chrono::milliseconds grace = std::chrono::milliseconds(2000));

 private:
  pid_t pid_ = -1;
  struct Stream {
    int fd = -1;
    std::string buffered;
  };
  static std::optional<std::string> readLineOf(Stream& stream, std::chrono::milliseconds within);

  Stream output_;
  Stream errors_;
  std::optional<int> status_;
};

// For polling loops in tests: true until `deadline` has passed.
bool before(std::chrono::steady_clock::time_point deadline);

// Runs a program to its end and gives its standard output (less one trailing line feed); none
// when it cannot start, fails, or takes longer than `within`.
std::optional<std::string> outputOf(std::vector<std::string> argv,
                                    std::chrono::milliseconds within = std::chrono::seconds(10));
