/*
 * Shows desktop notices over the session bus from one worker thread, so callers do not wait for
 * the notification server. show() leaves a notice in a single slot guarded by the mutex; the
 * worker takes it out, connects if it has no proxy yet, and sends it as a Notify call. The id the
 * server returns goes into the next call, so a new notice takes the place of the last one. Bus
 * errors end as at most one line on the complaints stream, which must outlive the notifier.
 */
#include "platform/bus/SessionNotifier.h"

#include <sdbus-c++/sdbus-c++.h>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

#include "platform/bus/BusCommands.h"

namespace platform::bus {

namespace {

constexpr const char* kServer = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
// A server started by bus activation may take a moment to answer its first call; the bound
// also caps how long the end of the run may wait for a call under way.
constexpr auto kCallBound = std::chrono::seconds(5);
constexpr auto kGreetingBound = std::chrono::seconds(2);
// The server's choice of how long the notification stays.
constexpr std::int32_t kServerDefaultTimeout = -1;

// The image-data hint: width, height, row stride, alpha, bits per sample, channels, pixels.
using ImageData = sdbus::Struct<std::int32_t, std::int32_t, std::int32_t, bool, std::int32_t,
                                std::int32_t, std::vector<std::uint8_t>>;

// Servers that take markup in bodies read these three as markup; a track's artist is text.
std::string escapedBody(const std::string& text) {
  // One pass over the input, so the ampersand an escape brings in is not escaped again: "A&B"
  // becomes "A&amp;B".
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

class SessionNotifier final : public DesktopNotifier {
 public:
  SessionNotifier(std::string applicationName, std::string desktopEntry, std::ostream& complaints)
      : applicationName_(std::move(applicationName)),
        desktopEntry_(std::move(desktopEntry)),
        complaints_(complaints),
        worker_([this] { run(); }) {}

  // The flag is set under the mutex so that the worker cannot miss it between testing its
  // condition and falling asleep. A notice still in the slot is dropped; a call under way is
  // waited for.
  ~SessionNotifier() override {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    worker_.join();
  }

  void show(DesktopNotice notice) override {
    {
      const std::lock_guard lock(mutex_);
      // Overwrites a notice the worker has not taken yet: of three shown during one slow call,
      // just the third is sent afterwards.
      waiting_ = std::move(notice);
    }
    wake_.notify_one();
  }

 private:
  void run() {
    for (;;) {
      DesktopNotice notice;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || waiting_.has_value(); });
        // Tested before the slot, so stopping wins over a waiting notice.
        if (stopping_) {
          return;
        }
        notice = std::move(*waiting_);
        // Moving the value out leaves the optional engaged; without the reset the worker would go
        // round again with a moved-from notice.
        waiting_.reset();
      }
      // Outside the lock, so show() can fill the slot during a slow call.
      deliver(notice);
    }
  }

  // Takes the mutex itself, so it must not be called with the mutex held.
  bool stopping() {
    const std::lock_guard lock(mutex_);
    return stopping_;
  }

  void deliver(const DesktopNotice& notice) {
    try {
      // The connection is made for the first notice. If that fails the notice is lost, and the
      // next one tries again.
      if (!server_ && !connect()) {
        return;
      }
      std::map<std::string, sdbus::Variant> hints;
      if (!desktopEntry_.empty()) {
        hints["desktop-entry"] = sdbus::Variant(desktopEntry_);
      }
      if (notice.imagePath) {
        // A path wins over pixels, and an image with no area sends neither hint.
        hints["image-path"] = sdbus::Variant(*notice.imagePath);
      } else if (notice.image && notice.image->width() > 0 && notice.image->height() > 0) {
        const Image& image = *notice.image;
        // Four channels of 8 bits make four bytes a pixel with no row padding: a width of 64 gives
        // a stride of 256.
        hints["image-data"] = sdbus::Variant(
            ImageData(image.width(), image.height(), image.width() * 4, true, 8, 4, image.rgba()));
      }
      std::uint32_t id = 0;
      // An id of 0 asks for a new notification, another id for replacing that one. The body alone
      // is escaped; the summary goes out as it is.
      server_->callMethod("Notify")
          .onInterface(kServer)
          .withTimeout(kCallBound)
          .withArguments(applicationName_, lastId_, std::string("melobar"), notice.summary,
                         escapedBody(notice.body), std::vector<std::string>{}, hints,
                         kServerDefaultTimeout)
          .storeResultsTo(id);
      lastId_ = id;
    } catch (const sdbus::Error& error) {
      complainOnce(error.getMessage().empty() ? error.getName() : error.getMessage());
      // A lost bus is opened again for the next notice.
      if (error.getName() == "org.freedesktop.DBus.Error.Disconnected" ||
          error.getName() == "org.freedesktop.DBus.Error.NoReply") {
        // The proxy works on the connection, so it goes first. A null server_ is what makes the
        // next deliver() connect again.
        server_.reset();
        connection_.reset();
      }
    }
  }

  bool connect() {
    // Comes before the connection is opened, so without an answer both pointers stay null. The
    // callback lets the destructor's flag be seen during the greeting.
    const BusGreeting greeting = greetSessionBus(kGreetingBound, [this] { return stopping(); });
    if (greeting.outcome != BusGreeting::Outcome::Answered) {
      if (greeting.outcome != BusGreeting::Outcome::GivenUp) {
        complainOnce(greeting.detail);
      }
      return false;
    }
    connection_ = sdbus::createSessionBusConnection();
    connection_->setMethodCallTimeout(
        static_cast<std::uint64_t>(std::chrono::microseconds(kCallBound).count()));
    server_ = sdbus::createProxy(*connection_, kServer, kPath);
    return true;
  }

  void complainOnce(const std::string& why) {
    if (complained_) {
      return;
    }
    // Stays set for the life of the notifier, even if later notices succeed. Needs no lock, as the
    // worker alone gets here.
    complained_ = true;
    complaints_ << "melobar: no desktop notification shown (" << why << ")\n" << std::flush;
  }

  const std::string applicationName_;
  const std::string desktopEntry_;
  std::ostream& complaints_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<DesktopNotice> waiting_;
  bool stopping_ = false;

  // The worker's own.
  std::unique_ptr<sdbus::IConnection> connection_;
  // Declared after the connection, so it is destroyed before it.
  std::unique_ptr<sdbus::IProxy> server_;
  std::uint32_t lastId_ = 0;
  bool complained_ = false;

  std::thread worker_;  // last: it starts once everything above is made
};

}  // namespace

std::unique_ptr<DesktopNotifier> makeSessionNotifier(std::string applicationName,
                                                     std::string desktopEntry,
                                                     std::ostream& complaints) {
  return std::make_unique<SessionNotifier>(std::move(applicationName), std::move(desktopEntry),
                                           complaints);
}

}  // namespace platform::bus
