/*
 * Starts Xvfb as a child process, learns its display number through a pipe and points DISPLAY at
 * it; the destructor ends the server and then sets DISPLAY back. The constructor returns early on
 * failure, leaving the name empty, which is what ready() tests. Two free functions run shell
 * commands, which inherit DISPLAY from this process.
 */
#include "XvfbDisplay.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

XvfbDisplay::XvfbDisplay(int width, int height) : width_(width), height_(height) {
  int fds[2];
  // Both ends close on exec; the copy made on descriptor 3 does not carry that flag, so Xvfb keeps
  // just that one.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return;
  }
  // Xvfb writes the display number it picked to this descriptor once it accepts clients.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  std::vector<std::string> argv{"Xvfb",           "-displayfd", "3",   "-screen",  "0",
                                screen,           "-nolisten",  "tcp", "-noreset", "+extension",
                                "XInputExtension"};
  std::vector<char*> args;
  // These pointers lead into the strings of `argv`, which must stay unchanged until the spawn.
  for (auto& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  const int result = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, args.data(), environ);
  // The parent's write end is closed next, so that read() reports end of file if Xvfb exits
  // without writing.
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (result != 0) {
    ::close(fds[0]);
    pid_ = -1;
    ADD_FAILURE() << "cannot start Xvfb: " << std::strerror(result);
    return;
  }
  std::string number;
  pollfd fd{fds[0], POLLIN, 0};
  // The number may come in pieces, such as "9" and then "9\n", so reading goes on to the line
  // feed. The 10 s limit applies to each wait.
  while (number.find('\n') == std::string::npos && ::poll(&fd, 1, 10000) > 0) {
    char chunk[32];
    const ssize_t got = ::read(fds[0], chunk, sizeof chunk);
    if (got <= 0)
      break;
    number.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(fds[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
  if (number.empty()) {
    ADD_FAILURE() << "Xvfb named no display within 10 s";
    return;
  }
  name_ = ":" + number;
  if (const char* old = std::getenv("DISPLAY"))
    previousDisplay_ = old;
  setenv("DISPLAY", name_.c_str(), 1);
}

XvfbDisplay::~XvfbDisplay() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    // Gives the server about 2 s (200 times 10 ms) to exit. Once this loop has reaped it, the
    // waitpid below returns -1 rather than 0, and SIGKILL is skipped.
    for (int i = 0; i < 200 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) {
      ::usleep(10000);
    }
    if (::waitpid(pid_, &status, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
  }
  if (previousDisplay_) {
    setenv("DISPLAY", previousDisplay_->c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
}

int runOnDisplay(const std::string& commandLine) {
  const int status = std::system(commandLine.c_str());
  // 128 stands for a shell that was ended by a signal or could not be started.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

std::optional<std::string> outputOf(const std::string& commandLine) {
  FILE* pipe = ::popen(commandLine.c_str(), "r");
  if (!pipe)
    return std::nullopt;
  std::string output;
  char chunk[4096];
  while (const std::size_t got = std::fread(chunk, 1, sizeof chunk, pipe)) {
    output.append(chunk, got);
  }
  // pclose waits for the command and gives its status. A command that succeeds without output
  // yields an empty string, not nullopt.
  const int status = ::pclose(pipe);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::nullopt;
  while (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}
