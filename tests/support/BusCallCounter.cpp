/*
 * Counts the method calls addressed to one D-Bus peer by reading what dbus-monitor prints on a
 * background thread. That thread sorts each printed call into a marker number or the running
 * count, while settledCount sends numbered markers and waits for them to show up. The two sides
 * share only atomics, so there is no lock.
 */
#include "BusCallCounter.h"

#include <sdbus-c++/sdbus-c++.h>

#include <cstdlib>

BusCallCounter::BusCallCounter(const std::string& address, std::string peer)
    : peer_(std::move(peer)),
      monitor_(
          {"dbus-monitor", "--address", address, "type='method_call',destination='" + peer_ + "'"},
          ChildProcess::Output::Capture),
      reader_([this] { read(); }) {}

BusCallCounter::~BusCallCounter() {
  stopping_ = true;
  reader_.join();
}

void BusCallCounter::read() {
  while (!stopping_) {
    // The short wait lets the loop notice stopping_ on a silent bus, so the destructor's join
    // returns soon.
    const auto line = monitor_.readLine(std::chrono::milliseconds(50));
    if (!line || line->rfind("method call ", 0) != 0)
      continue;
    // The searched text is 21 characters long, so the number starts right behind it: a path ending
    // in marker/7 gives 7.
    const auto marker = line->find("path=/melobar/marker/");
    if (marker != std::string::npos)
      lastMarker_ = std::atoi(line->c_str() + marker + 21);
    else
      ++calls_;
  }
}

int BusCallCounter::settledCount(std::chrono::milliseconds within) {
  auto connection = sdbus::createSessionBusConnection();
  const auto deadline = std::chrono::steady_clock::now() + within;
  // The monitor may not be listening yet: mark again until it shows a marker.
  while (before(deadline)) {
    const int marker = ++markersSent_;
    auto proxy =
        sdbus::createProxy(*connection, peer_, "/melobar/marker/" + std::to_string(marker));
    try {
      proxy->callMethod("Ping").onInterface("org.freedesktop.DBus.Peer");
    } catch (const sdbus::Error&) {
      return -1;
    }
    // Waits at least 200 ms for this marker before the outer loop sends the next number.
    for (int i = 0; i < 100 && lastMarker_ < marker; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (lastMarker_ >= marker)
      return calls_;
  }
  return -1;
}

std::string ownerOf(const std::string& busName) {
  auto connection = sdbus::createSessionBusConnection();
  auto proxy = sdbus::createProxy(*connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
  std::string owner;
  try {
    proxy->callMethod("GetNameOwner")
        .onInterface("org.freedesktop.DBus")
        .withArguments(busName)
        .storeResultsTo(owner);
  } catch (const sdbus::Error&) {
    return {};
  }
  return owner;
}
