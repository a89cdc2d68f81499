#include "session/SwayWorkspaces.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace platform::qt {

namespace {

// sway answers a local request at once; a compositor that hangs must not hold up a click.
constexpr auto answerBound = std::chrono::milliseconds(300);
constexpr char magic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr std::uint32_t getWorkspaces = 1;
// A reply larger than this is not a workspace list.
constexpr std::uint32_t largestReply = 4U << 20;

class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

bool exchange(int fd, bool writing, char* data, std::size_t length,
              std::chrono::steady_clock::time_point deadline) {
  std::size_t done = 0;
  while (done < length) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd waiting{fd, static_cast<short>(writing ? POLLOUT : POLLIN), 0};
    if (left.count() <= 0 || ::poll(&waiting, 1, static_cast<int>(left.count())) <= 0) {
      return false;
    }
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

std::vector<platform::ui::Rect> swayVisibleWorkspaceAreas() {
  std::vector<platform::ui::Rect> areas;
  const char* path = std::getenv("SWAYSOCK");
  sockaddr_un address{};
  if (path == nullptr || *path == '\0' || std::strlen(path) >= sizeof(address.sun_path)) {
    return areas;
  }
  Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path, sizeof(address.sun_path) - 1);
  if (socket.fd() < 0 ||
      ::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    return areas;
  }
  const auto deadline = std::chrono::steady_clock::now() + answerBound;
  char header[sizeof(magic) + 8];
  std::memcpy(header, magic, sizeof(magic));
  const std::uint32_t fields[] = {0, getWorkspaces};  // no payload; native byte order
  std::memcpy(header + sizeof(magic), fields, sizeof(fields));
  if (!exchange(socket.fd(), true, header, sizeof(header), deadline) ||
      !exchange(socket.fd(), false, header, sizeof(header), deadline) ||
      std::memcmp(header, magic, sizeof(magic)) != 0) {
    return areas;
  }
  std::uint32_t reply[2];
  std::memcpy(reply, header + sizeof(magic), sizeof(reply));
  if (reply[1] != getWorkspaces || reply[0] > largestReply) {
    return areas;
  }
  QByteArray payload(static_cast<qsizetype>(reply[0]), '\0');
  if (!exchange(socket.fd(), false, payload.data(), payload.size(), deadline)) {
    return areas;
  }
  for (const auto& entry : QJsonDocument::fromJson(payload).array()) {
    const QJsonObject workspace = entry.toObject();
    if (!workspace.value(QStringLiteral("visible")).toBool()) {
      continue;
    }
    const QJsonObject rect = workspace.value(QStringLiteral("rect")).toObject();
    const double width = rect.value(QStringLiteral("width")).toDouble();
    const double height = rect.value(QStringLiteral("height")).toDouble();
    if (width > 0.0 && height > 0.0) {
      areas.push_back(platform::ui::makeRect(rect.value(QStringLiteral("x")).toDouble(),
                                             rect.value(QStringLiteral("y")).toDouble(), width,
                                             height));
    }
  }
  return areas;
}

}  // namespace platform::qt
