/*
 * Turns two D-Bus signals into news: subscribe() adds one match for each, and its handler unpacks
 * the message inside guard_, adds the sender and the time from now_(), and hands the result to
 * publish_. The handlers capture this, so the object must stay in place while matches_ holds their
 * slots.
 */
#include "SignalSubscriptions.h"

#include <sdbus-c++/sdbus-c++.h>

#include <algorithm>
#include <string>
#include <utility>

#include "MprisValues.h"

namespace platform::mpris {

namespace {

// arg0 is the signal's first argument, the interface whose properties changed, so changes to other
// interfaces on the same path don't match.
constexpr const char* kPropertiesRule =
    "type='signal',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
    "path='/org/mpris/MediaPlayer2',arg0='org.mpris.MediaPlayer2.Player'";
constexpr const char* kSeekedRule =
    "type='signal',interface='org.mpris.MediaPlayer2.Player',member='Seeked',"
    "path='/org/mpris/MediaPlayer2'";

}  // namespace

SignalSubscriptions::SignalSubscriptions(std::function<void(News)> publish,
                                         std::function<Clock::time_point()> now,
                                         MessageGuard& guard)
    : publish_(std::move(publish)), now_(std::move(now)), guard_(guard) {}

void SignalSubscriptions::subscribe(sdbus::IConnection& connection) {
  matches_.push_back(connection.addMatch(kPropertiesRule, [this](sdbus::Message& message) {
    guard_.run("PropertiesChanged signal", [&] {
      std::string interface;
      PropertyMap changed;
      std::vector<std::string> invalidated;
      message >> interface >> changed >> invalidated;
      PropertiesNews news{message.getSender(), propertyUpdateOf(changed), now_()};
      // Invalidated properties arrive as names without values, so a change to either of these
      // can't be read from the message itself.
      news.stale = std::any_of(invalidated.begin(), invalidated.end(), [](auto& name) {
        return name == "Metadata" || name == "PlaybackStatus";
      });
      publish_(std::move(news));
    });
  }));
  matches_.push_back(connection.addMatch(kSeekedRule, [this](sdbus::Message& message) {
    guard_.run("Seeked signal", [&] {
      std::int64_t position = 0;
      message >> position;
      publish_(SeekedNews{message.getSender(), static_cast<double>(position), now_()});
    });
  }));
}

}  // namespace platform::mpris
