#include "shell/TerminationSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/RunLoop.h"
#include "platform/ui/Application.h"

namespace {

// Written by the signal handler, so a plain int (async-signal-safe to read).
volatile std::sig_atomic_t signalWriteFd = -1;

constexpr char signalledByte = 's';
constexpr char stopByte = 'q';

extern "C" void onTerminationSignal(int) {
  const int savedErrno = errno;
  const char byte = signalledByte;
  // Nothing to do when the pipe is full: a termination is already on its way.
  [[maybe_unused]] const ssize_t written = ::write(signalWriteFd, &byte, 1);
  errno = savedErrno;
}

void setHandler(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

TerminationSignals::TerminationSignals() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    return;
  }
  readFd_ = fds[0];
  signalWriteFd = fds[1];
  // A full pipe must never block the handler.
  ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
  watcher_ = std::thread([this] { watch(); });
  setHandler(onTerminationSignal);
}

TerminationSignals::~TerminationSignals() {
  if (!watcher_.joinable()) {
    return;
  }
  // Past this point the program is already on its way out: a late SIGTERM (a bar that asks
  // while a one-shot run ends) must not turn a clean exit into death by signal.
  setHandler(SIG_IGN);
  const char byte = stopByte;
  // Blocks at worst until the watcher has read what is queued; the pipe is never left full.
  while (::write(signalWriteFd, &byte, 1) < 0 && (errno == EINTR || errno == EAGAIN)) {
  }
  watcher_.join();
  ::close(signalWriteFd);
  signalWriteFd = -1;
  ::close(readFd_);
}

void TerminationSignals::watch() {
  for (;;) {
    char byte = 0;
    const ssize_t got = ::read(readFd_, &byte, 1);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0 || byte == stopByte) {
      return;
    }
    platform::dispatchAsyncMain([] { platform::ui::Application::shared().terminate(nullptr); });
  }
}
