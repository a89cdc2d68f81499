#include "ReaderWatch.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace platform::headless {

ReaderWatch::ReaderWatch(int descriptor, std::function<void()> gone) : gone_(std::move(gone)) {
  int fds[2];
  if (descriptor < 0 || ::pipe2(fds, O_CLOEXEC) != 0) {
    return;
  }
  wakeRead_ = fds[0];
  wakeWrite_ = fds[1];
  thread_ = std::thread([this, descriptor] { watch(descriptor); });
}

ReaderWatch::~ReaderWatch() {
  if (!thread_.joinable()) {
    return;
  }
  const char byte = 'q';
  while (::write(wakeWrite_, &byte, 1) < 0 && errno == EINTR) {
  }
  thread_.join();
  ::close(wakeRead_);
  ::close(wakeWrite_);
}

void ReaderWatch::watch(int descriptor) {
  // No events asked of the descriptor: poll reports POLLERR (a pipe whose reader has closed)
  // and POLLHUP (a socket's peer gone) whatever is asked, and nothing else.
  pollfd fds[2] = {{descriptor, 0, 0}, {wakeRead_, POLLIN, 0}};
  for (;;) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      return;
    }
    if (fds[1].revents != 0) {
      return;
    }
    if ((fds[0].revents & (POLLERR | POLLHUP)) != 0) {
      gone_();
      return;
    }
    if ((fds[0].revents & POLLNVAL) != 0) {
      return;  // closed under us: nothing left to watch
    }
  }
}

}  // namespace platform::headless
