/*
 * Sends one message over a Unix stream socket and reads one reply, blocking the caller meanwhile.
 * Each call opens its own connection, which Socket closes on every way out. A message is the
 * magic, two 32-bit fields (payload length, then type) and the payload; exchange moves these
 * pieces in turn under one shared deadline. A failure gives nullopt, while a reply without payload
 * gives an empty array.
 */
#include "shared/SwayIpc.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace platform::qt {

namespace {

constexpr auto answerBound = std::chrono::milliseconds(300);
constexpr char magic[] = {'i', '3', '-', 'i', 'p', 'c'};
// A reply larger than this is none of the answers we ask for.
constexpr std::uint32_t largestReply = 4U << 20;

class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  // A copy would close the same descriptor twice.
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// A stream may move fewer bytes than asked, so this loops: a 14-byte header can come as 6 bytes
// and then 8. A length of 0 succeeds without waiting.
bool exchange(int fd, bool writing, char* data, std::size_t length,
              std::chrono::steady_clock::time_point deadline) {
  std::size_t done = 0;
  while (done < length) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd waiting{fd, static_cast<short>(writing ? POLLOUT : POLLIN), 0};
    // A negative timeout would make poll wait without end, so a deadline that has passed stops
    // here.
    if (left.count() <= 0 || ::poll(&waiting, 1, static_cast<int>(left.count())) <= 0) {
      return false;
    }
    // Without MSG_NOSIGNAL, writing to a peer that has closed would raise SIGPIPE, which by
    // default ends the process.
    const ssize_t moved = writing ? ::send(fd, data + done, length - done, MSG_NOSIGNAL)
                                  : ::recv(fd, data + done, length - done, 0);
    if (moved <= 0) {
      return false;
    }
    done += static_cast<std::size_t>(moved);
  }
  return true;
}

}  // namespace

std::optional<QByteArray> swayRequest(std::uint32_t type, const QByteArray& payload) {
  const char* path = std::getenv("SWAYSOCK");
  sockaddr_un address{};
  // A path that fills sun_path would leave no room for its terminating null.
  if (path == nullptr || *path == '\0' || std::strlen(path) >= sizeof(address.sun_path)) {
    return std::nullopt;
  }
  Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path, sizeof(address.sun_path) - 1);
  if (socket.fd() < 0 ||
      ::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    return std::nullopt;
  }
  const auto deadline = std::chrono::steady_clock::now() + answerBound;
  QByteArray request(sizeof(magic) + 8, '\0');
  std::memcpy(request.data(), magic, sizeof(magic));
  const std::uint32_t fields[] = {static_cast<std::uint32_t>(payload.size()),
                                  type};  // native order
  std::memcpy(request.data() + sizeof(magic), fields, sizeof(fields));
  request += payload;
  char header[sizeof(magic) + 8];
  if (!exchange(socket.fd(), true, request.data(), static_cast<std::size_t>(request.size()),
                deadline) ||
      !exchange(socket.fd(), false, header, sizeof(header), deadline) ||
      std::memcmp(header, magic, sizeof(magic)) != 0) {
    return std::nullopt;
  }
  std::uint32_t reply[2];
  std::memcpy(reply, header + sizeof(magic), sizeof(reply));
  // The length is checked before it sizes the buffer below.
  if (reply[1] != type || reply[0] > largestReply) {
    return std::nullopt;
  }
  QByteArray answer(static_cast<qsizetype>(reply[0]), '\0');
  if (!exchange(socket.fd(), false, answer.data(), static_cast<std::size_t>(answer.size()),
                deadline)) {
    return std::nullopt;
  }
  return answer;
}

}  // namespace platform::qt
