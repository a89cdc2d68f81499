#include "shell/TrackNotifications.h"

#include <utility>

#include "Audrix/Audrix.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/UrlSession.h"

// What an artwork transfer finds when it ends: the notifier, unless the observer has gone, and
// which announcement is the latest (an older track's artwork is dropped).
struct TrackNotifications::Shared {
  std::shared_ptr<platform::DesktopNotifier> notifier;
  std::uint64_t latest = 0;
};

TrackNotifications::TrackNotifications(std::shared_ptr<platform::DesktopNotifier> notifier)
    : shared(std::make_shared<Shared>()) {
  shared->notifier = std::move(notifier);
  platform::NotificationCenter::defaultCenter().addObserver(
      this, InternalNotification::key(),
      [this](const platform::Notification&) { trackMayHaveChanged(); });
}

TrackNotifications::~TrackNotifications() {
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  shared->notifier.reset();
}

void TrackNotifications::trackMayHaveChanged() {
  const std::shared_ptr<Track> track = Audrix::currentTrack();
  // A track as the status item shows one: with an artist. No answer (a player gone quiet, none
  // at all) is no new track, and neither is what a player reports between two tracks (mpv:
  // the next file's name, no artist yet); the track it comes back with is announced only when
  // it differs from the last.
  const std::optional<std::string> artist = track->artist();
  if (!artist) {
    return;
  }
  const std::optional<std::string> title = track->title();
  if (!title || title->empty()) {
    return;
  }
  if (title == lastTitle && artist == lastArtist) {
    return;
  }
  lastTitle = *title;
  lastArtist = *artist;
  announce(*title, *artist);
}

void TrackNotifications::announce(const std::string& title, const std::string& artist) {
  const std::shared_ptr<Track> track = Audrix::currentTrack();
  platform::DesktopNotice notice;
  notice.summary = title;
  notice.body = artist;
  if (const auto album = track->album(); album && !album->empty()) {
    notice.body += notice.body.empty() ? *album : "\n" + *album;
  }
  const std::uint64_t announcement = ++shared->latest;
  const std::optional<std::string> artwork = track->artworkUrl();
  if (!artwork || artwork->empty()) {
    shared->notifier->show(std::move(notice));
    return;
  }
  // The server reads a file itself.
  if (artwork->starts_with("file:")) {
    notice.imagePath = *artwork;
    shared->notifier->show(std::move(notice));
    return;
  }
  // Anything else is fetched by the program's URL session (bounded, in its workers) and sent
  // as pixels: the notification then waits for its picture, or for the transfer's failure.
  std::weak_ptr<Shared> weak = shared;
  platform::UrlSession::shared().dataTask(
      *artwork, [weak, announcement, notice = std::move(notice)](
                    std::optional<platform::Bytes> data, std::optional<platform::UrlResponse>,
                    std::optional<platform::UrlError> error) mutable {
        std::shared_ptr<const platform::Image> image;
        if (data && !error) {
          image = platform::Image::decode(*data, maxImageSide, maxImageSide).image;
        }
        platform::dispatchAsyncMain(
            [weak, announcement, notice = std::move(notice), image = std::move(image)]() mutable {
              const auto still = weak.lock();
              if (!still || !still->notifier || still->latest != announcement) {
                return;
              }
              notice.image = std::move(image);
              still->notifier->show(std::move(notice));
            });
      });
}
