/*
 * Serves HTTP on a loopback port of the kernel's choosing, so tests can script replies and count
 * requests. One thread accepts connections and starts a thread for each; that thread reads one
 * request, counts it, finds the handler for its path, sends the reply and closes. Routes, counts,
 * open connections and the stop flag are guarded by mutex_, and changed_ signals both new requests
 * and shutdown. The destructor sets the flag, wakes every wait, then joins the accept thread
 * before the connection threads.
 */
#include "LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

constexpr std::size_t kMaxRequestHead = 64 * 1024;
constexpr int kRequestReadTimeoutMs = 5000;

std::string reasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 307:
      return "Temporary Redirect";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  // The carriage return is stripped only at the end, along with blanks: " text/html \r" becomes
  // "text/html".
  const auto last = text.find_last_not_of(" \t\r");
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

sockaddr_in loopbackAddress(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

std::uint16_t boundPort(int socket) {
  sockaddr_in address{};
  // getsockname reads the buffer size from length and writes the address size back. The port
  // arrives in network byte order, so it is converted before use.
  socklen_t length = sizeof address;
  if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error(std::string("getsockname: ") + std::strerror(errno));
  }
  return ntohs(address.sin_port);
}

}  // namespace

HttpReply HttpReply::redirect(const std::string& location, int status) {
  HttpReply reply;
  reply.status = status;
  reply.headers = {{"Location", location}, {"Content-Type", "text/plain"}};
  reply.body = "moved";
  return reply;
}

LoopbackHttpServer::LoopbackHttpServer() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // Port 0 asks the kernel for a free port; boundPort reads back which one it gave.
  const sockaddr_in address = loopbackAddress(0);
  if (listener_ < 0 || wakeFd_ < 0 ||
      ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 64) != 0) {
    // Saved before the close calls, which may change errno.
    const std::string reason = std::strerror(errno);
    if (listener_ >= 0) {
      ::close(listener_);
    }
    if (wakeFd_ >= 0) {
      ::close(wakeFd_);
    }
    throw std::runtime_error("loopback HTTP server: " + reason);
  }
  port_ = boundPort(listener_);
  // Started last, because the loop uses the listener, the wake descriptor and the mutex at once.
  acceptThread_ = std::thread([this] { acceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  {
    // The lock ends with this block: connection threads need the mutex to finish, so joining them
    // while holding it would deadlock.
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Ends every blocked read and write of the connection threads at once.
    for (int connection : openConnections_) {
      ::shutdown(connection, SHUT_RDWR);
    }
  }
  changed_.notify_all();
  const std::uint64_t one = 1;
  // Makes wakeFd_ readable, which ends the accept thread's poll, as that has no timeout.
  [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
  acceptThread_.join();
  // No new connection thread starts once the accept thread has ended.
  for (std::thread& thread : connectionThreads_) {
    thread.join();
  }
  ::close(listener_);
  ::close(wakeFd_);
}

void LoopbackHttpServer::route(const std::string& path, Handler handler) {
  std::lock_guard lock(mutex_);
  // A second route for the same path replaces the first; requests already being answered keep
  // their own copy of the old handler.
  routes_[path] = std::move(handler);
}

void LoopbackHttpServer::route(const std::string& path, HttpReply reply) {
  // The reply is stored in the handler and copied for each request, so one route can answer any
  // number of times.
  route(path, [reply = std::move(reply)](const HttpRequest&) { return reply; });
}

std::string LoopbackHttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

int LoopbackHttpServer::requestCount(const std::string& path) const {
  std::lock_guard lock(mutex_);
  const auto found = requestCounts_.find(path);
  return found == requestCounts_.end() ? 0 : found->second;
}

bool LoopbackHttpServer::waitForRequests(const std::string& path, int count,
                                         std::chrono::milliseconds deadline) {
  // The wait releases the mutex, so connection threads can count meanwhile. The count is
  // cumulative: requests made before this call also satisfy it, and more than count is enough.
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, deadline, [&] {
    const auto found = requestCounts_.find(path);
    return found != requestCounts_.end() && found->second >= count;
  });
}

void LoopbackHttpServer::acceptLoop() {
  for (;;) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
      return;
    }
    // The wake descriptor is checked first, so shutdown wins over a connection that is waiting at
    // the same moment.
    if (fds[1].revents != 0) {
      return;
    }
    if ((fds[0].revents & POLLIN) == 0) {
      continue;
    }
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) {
      continue;
    }
    std::lock_guard lock(mutex_);
    // A connection accepted while the destructor was shutting the others down is not in its list,
    // so it is closed here instead of being served.
    if (stopping_) {
      ::close(connection);
      return;
    }
    // Registered before its thread can finish, so the destructor can interrupt it and serve finds
    // the entry to erase.
    openConnections_.insert(connection);
    connectionThreads_.emplace_back([this, connection] { serve(connection); });
  }
}

void LoopbackHttpServer::serve(int connection) {
  HttpRequest request;
  if (readRequest(connection, request)) {
    Handler handler;
    {
      std::lock_guard lock(mutex_);
      // Counted before the reply is sent, so a client that has its answer is already in the count.
      // Paths without a route count too; requests that cannot be parsed do not.
      ++requestCounts_[request.path];
      if (const auto found = routes_.find(request.path); found != routes_.end()) {
        // Copied so that it runs without the lock: a slow handler holds up no other connection,
        // and a handler may itself call route or requestCount.
        handler = found->second;
      }
    }
    changed_.notify_all();
    HttpReply reply;
    if (handler) {
      reply = handler(request);
    } else {
      reply.status = 404;
      reply.headers = {{"Content-Type", "text/plain"}};
      reply.body = "not found";
    }
    sendReply(connection, reply);
  }
  // Erasing and closing happen under one lock. Otherwise the destructor could shut down a
  // descriptor number that had already been closed and reused.
  std::lock_guard lock(mutex_);
  openConnections_.erase(connection);
  ::close(connection);
}

bool LoopbackHttpServer::readRequest(int connection, HttpRequest& request) {
  std::string head;
  char buffer[4096];
  while (head.find("\r\n\r\n") == std::string::npos) {
    // Tested before each read, so the head can pass the limit by at most one buffer of 4096 bytes.
    if (head.size() > kMaxRequestHead) {
      return false;
    }
    pollfd fd{connection, POLLIN, 0};
    // The timeout applies to each wait for data and starts again after every piece received.
    if (::poll(&fd, 1, kRequestReadTimeoutMs) <= 0) {
      return false;
    }
    const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
    if (count <= 0) {
      return false;
    }
    head.append(buffer, static_cast<std::size_t>(count));
  }
  const auto lineEnd = head.find("\r\n");
  const std::string requestLine = head.substr(0, lineEnd);
  const auto firstSpace = requestLine.find(' ');
  const auto secondSpace = requestLine.find(' ', firstSpace + 1);
  if (firstSpace == std::string::npos || secondSpace == std::string::npos) {
    return false;
  }
  request.method = requestLine.substr(0, firstSpace);
  // For "GET /a?b=c HTTP/1.1" the spaces are at 3 and 10, so the target is the 6 characters
  // "/a?b=c", split below into path "/a" and query "b=c".
  const std::string target = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
  const auto question = target.find('?');
  request.path = target.substr(0, question);
  request.query = question == std::string::npos ? std::string() : target.substr(question + 1);
  std::size_t start = lineEnd + 2;
  // Stops at the empty line that ends the head, where end equals start. Header names are stored in
  // lower case, so handlers must look them up that way; a repeated header keeps its last value.
  for (auto end = head.find("\r\n", start); end != std::string::npos && end > start;
       start = end + 2, end = head.find("\r\n", start)) {
    const std::string line = head.substr(start, end - start);
    const auto colon = line.find(':');
    if (colon != std::string::npos) {
      request.headers[lowerCase(line.substr(0, colon))] = trimmed(line.substr(colon + 1));
    }
  }
  return true;
}

void LoopbackHttpServer::sendReply(int connection, const HttpReply& reply) {
  // A false result means the server is stopping, so the reply is dropped.
  if (!pause(reply.delay)) {
    return;
  }
  std::string head =
      "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonPhrase(reply.status) + "\r\n";
  for (const auto& [name, value] : reply.headers) {
    head += name + ": " + value + "\r\n";
  }
  // Without this header the client learns the end of the body only from the closing connection.
  if (reply.sendContentLength) {
    head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
  }
  head += "Connection: close\r\n\r\n";
  if (!sendAll(connection, head.data(), head.size())) {
    return;
  }
  if (reply.trickleBytes == 0) {
    sendAll(connection, reply.body.data(), reply.body.size());
  } else {
    // A body of 10 bytes with trickleBytes 4 goes out as 4, 4 and 2, with a pause after each
    // piece, the last included.
    for (std::size_t offset = 0; offset < reply.body.size(); offset += reply.trickleBytes) {
      const std::size_t piece = std::min(reply.trickleBytes, reply.body.size() - offset);
      if (!sendAll(connection, reply.body.data() + offset, piece) ||
          !pause(reply.trickleInterval)) {
        return;
      }
    }
  }
  ::shutdown(connection, SHUT_WR);
}

bool LoopbackHttpServer::sendAll(int connection, const char* data, std::size_t size) {
  while (size > 0) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // would end the test program. A partial send is continued by the lines below.
    const ssize_t count = ::send(connection, data, size, MSG_NOSIGNAL);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      return false;
    }
    data += count;
    size -= static_cast<std::size_t>(count);
  }
  return true;
}

bool LoopbackHttpServer::pause(std::chrono::milliseconds duration) {
  std::unique_lock lock(mutex_);
  if (duration.count() > 0) {
    // New requests notify the same condition variable; the predicate keeps them from cutting the
    // pause short, so only shutdown does.
    changed_.wait_for(lock, duration, [this] { return stopping_; });
  }
  return !stopping_;
}

std::uint16_t unusedLoopbackPort() {
  const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = loopbackAddress(0);
  if (probe < 0 ||
      ::bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error(std::string("unusedLoopbackPort: ") + std::strerror(errno));
  }
  // The probe is bound but never listens, and it is closed before returning, so the port number is
  // not reserved for the caller.
  const std::uint16_t port = boundPort(probe);
  ::close(probe);
  return port;
}
