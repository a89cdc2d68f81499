/*
 * Spawns a program with optional pipes on its output, reads those pipes line by line against a
 * deadline, and reaps the process. The constructor keeps the read ends, readLineOf collects chunks
 * until a whole line is there, and waitForExit stores the status once the process is gone. That
 * stored status then steers the rest: signals, stop and running all treat a set status_ as a
 * finished process.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

ChildProcess::ChildProcess(std::vector<std::string> argv, Output output) {
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int pipeFds[2] = {-1, -1};
  int errorFds[2] = {-1, -1};
  if (output != Output::Inherit) {
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "pipe: " << std::strerror(errno);
      return;
    }
    // The copy made by dup2 does not inherit O_CLOEXEC, so the program keeps its standard output
    // while the original pipe ends close when it starts.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  }
  if (output == Output::CaptureBoth) {
    if (pipe2(errorFds, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "pipe: " << std::strerror(errno);
      return;
    }
    posix_spawn_file_actions_adddup2(&actions, errorFds[1], STDERR_FILENO);
  }
  const int result = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its write ends: while one stays open, the read end never reports end
  // of file.
  for (const int writeEnd : {pipeFds[1], errorFds[1]}) {
    if (writeEnd >= 0)
      ::close(writeEnd);
  }
  output_.fd = pipeFds[0];
  errors_.fd = errorFds[0];
  // posix_spawnp returns the error number instead of setting errno, hence strerror(result).
  if (result != 0) {
    pid_ = -1;
    ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(result);
  }
}

ChildProcess::~ChildProcess() {
  stop();
  for (const int fd : {output_.fd, errors_.fd}) {
    if (fd >= 0)
      ::close(fd);
  }
}

bool ChildProcess::running() {
  // A zero wait still makes one waitpid call, so asking also reaps a program that has just ended.
  return pid_ > 0 && !waitForExit(std::chrono::milliseconds(0));
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds within) {
  return readLineOf(output_, within);
}

std::optional<std::string> ChildProcess::readErrorLine(std::chrono::milliseconds within) {
  return readLineOf(errors_, within);
}

std::optional<std::string> ChildProcess::readLineOf(Stream& stream,
                                                    std::chrono::milliseconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  for (;;) {
    // Buffered text comes first, so lines already read are returned even after the deadline or the
    // end of the stream. With "a\nb" buffered this gives "a" and keeps "b" for the next call.
    if (auto end = stream.buffered.find('\n'); end != std::string::npos) {
      std::string line = stream.buffered.substr(0, end);
      stream.buffered.erase(0, end + 1);
      return line;
    }
    if (stream.fd < 0)
      return std::nullopt;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return std::nullopt;
    pollfd fd{stream.fd, POLLIN, 0};
    // A timeout and an interrupted poll both go round again; the deadline check above decides
    // whether to give up.
    if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0)
      continue;
    char chunk[4096];
    const ssize_t got = ::read(stream.fd, chunk, sizeof chunk);
    if (got <= 0) {
      ::close(stream.fd);
      // Marks the stream as ended, and keeps the destructor from closing the descriptor a second
      // time.
      stream.fd = -1;
      continue;
    }
    stream.buffered.append(chunk, static_cast<std::size_t>(got));
  }
}

void ChildProcess::sendSignal(int signal) {
  // Once reaped, the process id may belong to another process, so nothing is sent after status_ is
  // set.
  if (pid_ > 0 && !status_)
    ::kill(pid_, signal);
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds within) {
  if (status_ || pid_ <= 0)
    return status_;
  const auto deadline = std::chrono::steady_clock::now() + within;
  for (;;) {
    int raw = 0;
    const pid_t done = ::waitpid(pid_, &raw, WNOHANG);
    if (done == pid_) {
      // Exit code 3 gives 3; death by SIGKILL, signal 9, gives 137.
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      return status_;
    }
    if (done < 0 || std::chrono::steady_clock::now() >= deadline)
      return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void ChildProcess::stop(std::chrono::milliseconds grace) {
  if (pid_ <= 0 || status_)
    return;
  sendSignal(SIGTERM);
  if (waitForExit(grace))
    return;
  sendSignal(SIGKILL);
  waitForExit(std::chrono::milliseconds(5000));
}

bool before(std::chrono::steady_clock::time_point deadline) {
  return std::chrono::steady_clock::now() < deadline;
}

std::optional<std::string> outputOf(std::vector<std::string> argv,
                                    std::chrono::milliseconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  ChildProcess child(std::move(argv), ChildProcess::Output::Capture);
  std::string output;
  // One deadline covers both reading and waiting; a remainder of zero or less still drains
  // buffered lines.
  while (auto line = child.readLine(std::chrono::duration_cast<std::chrono::milliseconds>(
             deadline - std::chrono::steady_clock::now()))) {
    output += *line + "\n";
  }
  auto status = child.waitForExit(std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now()));
  // An empty status, from a timeout, also compares unequal to 0.
  if (status != 0)
    return std::nullopt;
  if (!output.empty())
    output.pop_back();
  return output;
}
