#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

extern char** environ;

namespace platform::detail {

namespace {

using Clock = std::chrono::steady_clock;

class Fd {
 public:
  Fd() = default;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  void adopt(int fd) {
    reset();
    fd_ = fd;
  }
  void reset() {
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  Fd read;
  Fd write;
  // Both ends close on exec: the child only gets them through its dup2 actions.
  int open() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
      return errno;
    }
    read.adopt(fds[0]);
    write.adopt(fds[1]);
    return 0;
  }
};

class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
};

// The child starts with every signal at its default and none blocked, whatever this process
// ignores or blocks, and in a group of its own so that a kill reaches its children too.
int prepare(SpawnSetup& setup, int outFd, int errFd) {
  sigset_t none;
  sigemptyset(&none);
  sigset_t all;
  sigfillset(&all);
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  int rc = 0;
  auto step = [&rc](int result) {
    if (rc == 0) {
      rc = result;
    }
  };
  step(posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0));
  step(posix_spawn_file_actions_adddup2(&setup.actions, outFd, 1));
  step(posix_spawn_file_actions_adddup2(&setup.actions, errFd, 2));
  // Descriptors others opened without close-on-exec must not leak into the child either.
  step(posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3));
  step(posix_spawnattr_setsigmask(&setup.attributes, &none));
  step(posix_spawnattr_setsigdefault(&setup.attributes, &all));
  step(posix_spawnattr_setpgroup(&setup.attributes, 0));
  step(posix_spawnattr_setflags(
      &setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP));
  return rc;
}

void killGroup(pid_t pid) {
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);  // should the group not have been set up
}

// Blocks until the child is reaped; false with errno when it cannot be.
bool reap(pid_t pid, int& status) {
  for (;;) {
    const pid_t result = ::waitpid(pid, &status, 0);
    if (result == pid) {
      return true;
    }
    if (result < 0 && errno != EINTR) {
      return false;
    }
  }
}

// Reaps the child if it ends before the deadline; 1 reaped, 0 still running, -1 error. A child
// that has closed its pipes exits within microseconds: look again soon, then less often.
int reapBefore(pid_t pid, int& status, Clock::time_point deadline) {
  auto pause = std::chrono::microseconds(50);
  for (;;) {
    const pid_t result = ::waitpid(pid, &status, WNOHANG);
    if (result == pid) {
      return 1;
    }
    if (result < 0 && errno != EINTR) {
      return -1;
    }
    if (Clock::now() >= deadline) {
      return 0;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::microseconds(2000));
  }
}

int millisecondsUntil(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 60'000) + 1);
}

}  // namespace

ChildResult runChild(const std::vector<std::string>& argv, std::chrono::microseconds timeLimit,
                     std::size_t outputCap, const std::string& extraVariable) {
  ChildResult result;
  Pipe out;
  Pipe err;
  if (const int rc = out.open(); rc != 0) {
    result.detail = rc;
    return result;
  }
  if (const int rc = err.open(); rc != 0) {
    result.detail = rc;
    return result;
  }
  SpawnSetup setup;
  if (const int rc = prepare(setup, out.write.get(), err.write.get()); rc != 0) {
    result.detail = rc;
    return result;
  }
  std::vector<std::string> arguments = argv;
  std::vector<char*> pointers;
  for (auto& argument : arguments) {
    pointers.push_back(argument.data());
  }
  pointers.push_back(nullptr);
  std::string variable = extraVariable;
  std::vector<char*> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    environment.push_back(*entry);
  }
  if (!variable.empty()) {
    environment.push_back(variable.data());
  }
  environment.push_back(nullptr);

  const auto deadline = Clock::now() + timeLimit;
  pid_t pid = 0;
  if (const int rc = posix_spawnp(&pid, pointers[0], &setup.actions, &setup.attributes,
                                  pointers.data(), environment.data());
      rc != 0) {
    result.detail = rc;
    return result;
  }
  out.write.reset();
  err.write.reset();

  Fd* streams[2] = {&out.read, &err.read};
  std::string* sinks[2] = {&result.out, &result.err};
  bool timedOut = false;
  bool tooLarge = false;
  char buffer[65536];
  while (out.read.get() >= 0 || err.read.get() >= 0) {
    pollfd fds[2];
    for (int i = 0; i < 2; ++i) {
      fds[i] = {streams[i]->get(), POLLIN, 0};  // a negative fd is skipped by poll
    }
    const int waitMs = millisecondsUntil(deadline);
    if (waitMs == 0) {
      timedOut = true;
      break;
    }
    const int ready = ::poll(fds, 2, waitMs);
    if (ready < 0) {
      if (errno == EINTR) {
        continue;
      }
      timedOut = true;  // cannot wait for it any more: end it as if the time were up
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) {
        continue;
      }
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
        tooLarge = tooLarge || sinks[i]->size() > outputCap;
      } else if (n == 0 || errno != EINTR) {
        streams[i]->reset();
      }
    }
    if (tooLarge) {
      break;
    }
  }

  int status = 0;
  if (!timedOut && !tooLarge) {
    // Both pipes are closed; the child has exited or is about to.
    const int reaped = reapBefore(pid, status, deadline);
    if (reaped < 0) {
      result.end = ChildResult::End::Lost;
      result.detail = errno;
      return result;
    }
    timedOut = reaped == 0;
  }
  if (timedOut || tooLarge) {
    killGroup(pid);
    reap(pid, status);
    result.end = timedOut ? ChildResult::End::TimedOut : ChildResult::End::OutputTooLarge;
    return result;
  }
  if (WIFSIGNALED(status)) {
    result.end = ChildResult::End::Signaled;
    result.detail = WTERMSIG(status);
  } else {
    result.end = ChildResult::End::Exited;
    result.detail = WEXITSTATUS(status);
  }
  return result;
}

}  // namespace platform::detail
