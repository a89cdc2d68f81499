/*
 * Reports the owners of MPRIS bus names to handlers_.ownerChanged from two sources: the
 * owner-change signal that follow subscribes to, and the listing that scan requests, with one
 * owner query per player name. Following before scanning leaves no gap for a player that starts in
 * between, though a name may then be reported by both. The end of start-up is announced once, when
 * the scan has no owner reply left to wait for.
 */
#include "NameDiscovery.h"

#include <sdbus-c++/sdbus-c++.h>

#include <utility>

namespace platform::mpris {

namespace {

constexpr const char* kOwnerRule =
    "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
    "member='NameOwnerChanged',arg0namespace='org.mpris.MediaPlayer2'";

}  // namespace

NameDiscovery::NameDiscovery(Handlers handlers, std::chrono::milliseconds busTimeout,
                             MessageGuard& guard)
    : handlers_(std::move(handlers)), busTimeout_(busTimeout), guard_(guard) {}

void NameDiscovery::follow(sdbus::IConnection& connection) {
  matches_.push_back(connection.addMatch(kOwnerRule, [this](sdbus::Message& message) {
    guard_.run("NameOwnerChanged signal", [&] {
      std::string name, oldOwner, newOwner;
      message >> name >> oldOwner >> newOwner;
      handlers_.ownerChanged(name, oldOwner, newOwner);
    });
  }));
}

void NameDiscovery::stop() {
  busProxy_.reset();
  matches_.clear();
}

void NameDiscovery::endStartup() {
  // The flag is set before the handler runs, so a later scan does not announce the end again.
  if (!std::exchange(startupTold_, true))
    handlers_.startupEnded();
}

void NameDiscovery::scan(sdbus::IConnection& connection) {
  busProxy_ = sdbus::createProxy(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
  // Asynchronous like every other call: one name that does not resolve holds up no other.
  busProxy_->callMethod(
      busProxy_->createMethodCall(kBusInterface, "ListNames"),
      [this](sdbus::MethodReply& reply, const sdbus::Error* error) {
        // The start-up scan ends with the last name's owner, or with no names to ask about.
        auto unasked = std::make_shared<std::size_t>(0);
        // The counter is shared because owner replies arrive after this callback has returned. Two
        // players raise it to 2 here; their replies bring it to 1, then 0.
        guard_.run("ListNames reply", [&] {
          if (error || !busProxy_)
            return;
          std::vector<std::string> names;
          reply >> names;
          for (const std::string& name : names) {
            if (name.rfind("org.mpris.MediaPlayer2.", 0) != 0)
              continue;
            auto ask = busProxy_->createMethodCall(kBusInterface, "GetNameOwner");
            ask << name;
            busProxy_->callMethod(
                ask,
                [this, name, unasked](sdbus::MethodReply& answer, const sdbus::Error* failed) {
                  guard_.run("GetNameOwner reply", [&] {
                    if (failed)
                      return;  // gone since the list was made
                    std::string owner;
                    answer >> owner;
                    // The empty old owner makes a listed name look like one that has just
                    // appeared, so one handler serves both sources.
                    handlers_.ownerChanged(name, "", owner);
                  });
                  // This stands outside the guarded block, whose early return leaves only the
                  // inner lambda, so a failed lookup is counted too.
                  if (--*unasked == 0)
                    endStartup();
                },
                timeoutUs(busTimeout_));
            ++*unasked;  // its reply comes on this thread, later
          }
        });
        if (*unasked == 0)
          endStartup();
      },
      timeoutUs(busTimeout_));
}

}  // namespace platform::mpris
