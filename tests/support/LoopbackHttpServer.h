#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A small HTTP/1.1 server on 127.0.0.1 for tests: routes by exact path, one request per
// connection, replies that can wait, trickle or leave out their length. It runs on its own
// threads from construction to destruction; destruction stops it at once, also in the middle
// of a slow reply.
//
//   LoopbackHttpServer server;
//   server.route("/cover.png", HttpReply{200, {{"Content-Type", "image/png"}}, pngBytes});
//   server.route("/old", HttpReply::redirect(server.url("/cover.png")));
//   fetch(server.url("/cover.png"));

struct HttpRequest {
  std::string method;
  std::string path;                            // without the query
  std::string query;                           // after '?', if any
  std::map<std::string, std::string> headers;  // names in lower case
};

struct HttpReply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::chrono::milliseconds delay{0};            // before anything is sent
  bool sendContentLength = true;                 // false: the body ends when the connection closes
  std::size_t trickleBytes = 0;                  // > 0: the body in pieces of this size ...
  std::chrono::milliseconds trickleInterval{0};  // ... one piece per interval

  static HttpReply redirect(const std::string& location, int status = 302);
};

class LoopbackHttpServer {
 public:
  using Handler = std::function<HttpReply(const HttpRequest&)>;

  // Listens on an ephemeral port of 127.0.0.1; throws std::runtime_error when it cannot.
  LoopbackHttpServer();
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  // Requests for other paths get a 404 with a short text body.
  void route(const std::string& path, Handler handler);
  void route(const std::string& path, HttpReply reply);

  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:PORT" followed by `path`.
  std::string url(const std::string& path) const;

  // Requests received for `path` so far (counted before the reply starts).
  int requestCount(const std::string& path) const;
  // Waits until `path` has had `count` requests; false when the deadline passes first.
  bool waitForRequests(const std::string& path, int count, std::chrono::milliseconds deadline);

 private:
  void acceptLoop();
  void serve(int connection);
  bool readRequest(int connection, HttpRequest& request);
  void sendReply(int connection, const HttpReply& reply);
  bool sendAll(int connection, const char* data, std::size_t size);
  // Sleeps, unless the server stops first; false when it stopped.
  bool pause(std::chrono::milliseconds duration);

  int listener_ = -1;
  int wakeFd_ = -1;
  std::uint16_t port_ = 0;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  std::map<std::string, Handler> routes_;
  std::map<std::string, int> requestCounts_;
  std::set<int> openConnections_;
  std::vector<std::thread> connectionThreads_;
  std::thread acceptThread_;
};

// A port on 127.0.0.1 that nobody listens on (bound and released at once), so connecting to it
// is refused.
std::uint16_t unusedLoopbackPort();
