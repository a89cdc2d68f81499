#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <map>
#include <string>
#include <utility>

// What the parts of the D-Bus thread share: the names they address, the time-out form the
// library takes, and the guard every handler of a bus message runs in.
namespace platform::mpris {

inline constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
inline constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
inline constexpr const char* kRootInterface = "org.mpris.MediaPlayer2";
inline constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";
inline constexpr const char* kBusInterface = "org.freedesktop.DBus";

inline std::uint64_t timeoutUs(std::chrono::milliseconds duration) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(duration).count());
}

// Nothing may leave a D-Bus handler: what cannot be read is dropped, with one line per kind of
// handler so that a flood of bad messages does not become a flood of lines.
class MessageGuard {
 public:
  template <class Body>
  void run(const char* what, Body&& body) {
    try {
      body();
    } catch (const std::exception& error) {
      if (!std::exchange(reported_[what], true))
        std::fprintf(stderr, "melobar: ignored a %s that could not be read: %s\n", what,
                     error.what());
    } catch (...) {
      if (!std::exchange(reported_[what], true))
        std::fprintf(stderr, "melobar: ignored a %s that could not be read\n", what);
    }
  }

 private:
  std::map<std::string, bool> reported_;
};

}  // namespace platform::mpris
