/*
 * Turns the loosely typed D-Bus values players send into plain texts, numbers and track data, and
 * formats numbers as text. A whole property map enters through propertyUpdateOf, which hands
 * Metadata to trackInfoOf; from there each key goes through a lookup to textOf, artistOf or
 * numberOf. Those three look at the D-Bus signature before extracting, so an unexpected type gives
 * an empty optional instead of an sdbus exception. Nothing is kept between calls.
 */
#include "MprisValues.h"

#include <array>
#include <charconv>
#include <cmath>
#include <vector>

namespace platform::mpris {

namespace {

// The "no track" path of the MPRIS TrackList interface: a player with nothing loaded.
constexpr const char* kNoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

}  // namespace

std::optional<std::string> textOf(const sdbus::Variant& value) {
  const std::string type = value.peekValueType();
  if (type == "s")
    return value.get<std::string>();
  if (type == "o")
    return std::string(value.get<sdbus::ObjectPath>());
  return std::nullopt;
}

std::optional<std::string> artistOf(const sdbus::Variant& value) {
  const std::string type = value.peekValueType();
  std::vector<std::string> names;
  if (type == "s") {
    names.push_back(value.get<std::string>());
  } else if (type == "as") {
    names = value.get<std::vector<std::string>>();
  } else {
    return std::nullopt;
  }
  // Players without an artist send "" or [""] (Chromium for a bare file): no name, no artist.
  std::string joined;
  // Skipping empty names before adding the separator turns ["", "A", "", "B"] into "A, B", with no
  // stray comma.
  for (const std::string& name : names) {
    if (name.empty())
      continue;
    if (!joined.empty())
      joined += ", ";
    joined += name;
  }
  if (joined.empty())
    return std::nullopt;
  return joined;
}

std::optional<double> numberOf(const sdbus::Variant& value) {
  const std::string type = value.peekValueType();
  double number = 0.0;
  if (type == "y") {
    number = value.get<std::uint8_t>();
  } else if (type == "n") {
    number = value.get<std::int16_t>();
  } else if (type == "q") {
    number = value.get<std::uint16_t>();
  } else if (type == "i") {
    number = value.get<std::int32_t>();
  } else if (type == "u") {
    number = value.get<std::uint32_t>();
  } else if (type == "x") {
    // Above 2^53 a double can't hold every integer, but in microseconds that is about 285 years,
    // far beyond the length of a track.
    number = static_cast<double>(value.get<std::int64_t>());
  } else if (type == "t") {
    number = static_cast<double>(value.get<std::uint64_t>());
  } else if (type == "d") {
    number = value.get<double>();
  } else {
    return std::nullopt;
  }
  if (!std::isfinite(number))
    return std::nullopt;
  return number;
}

std::optional<std::string> metadataText(const Metadata& metadata, const std::string& key) {
  auto found = metadata.find(key);
  if (found == metadata.end())
    return std::nullopt;
  // Only the artist key may hold a list; an "as" under another key goes to textOf and gives none.
  return key == "xesam:artist" ? artistOf(found->second) : textOf(found->second);
}

std::optional<double> metadataNumber(const Metadata& metadata, const std::string& key) {
  auto found = metadata.find(key);
  if (found == metadata.end())
    return std::nullopt;
  return numberOf(found->second);
}

std::string stateCode(const std::optional<std::string>& playbackStatus) {
  if (playbackStatus == "Playing")
    return "kPSP";
  if (playbackStatus == "Paused")
    return "kPSp";
  return "kPSS";
}

std::optional<std::string> decimalText(double value) {
  if (!std::isfinite(value))
    return std::nullopt;
  // Fixed notation of a double is at most 309 digits before the point plus the shortest
  // fraction; 400 characters always suffice.
  std::array<char, 400> buffer{};
  // to_chars writes no terminating null, so the string is built from the range up to `end`.
  auto [end, error] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  if (error != std::errc{})
    return std::nullopt;
  return std::string(buffer.data(), end);
}

std::optional<std::string> secondsText(double microseconds) {
  // NaN is not below zero and passes this test; decimalText then turns it away. 215500000 becomes
  // "215.5".
  if (microseconds < 0.0)
    return std::nullopt;
  return decimalText(microseconds / 1e6);
}

std::optional<std::string> millisecondsText(double microseconds) {
  if (microseconds < 0.0)
    return std::nullopt;
  return decimalText(microseconds / 1e3);
}

std::optional<std::int64_t> microsecondsOf(double seconds) {
  // Rounding comes before the cast, which would cut off the fraction: 1.9999999 s is 1999999.9 µs
  // and becomes 2000000, not 1999999.
  const double micro = std::round(seconds * 1e6);
  // 2^63 is exactly representable; anything at or beyond it does not fit.
  if (!std::isfinite(micro) || micro >= 9223372036854775808.0 || micro < -9223372036854775808.0) {
    return std::nullopt;
  }
  // Converting a double outside the int64 range is undefined behaviour, so the cast has to stay
  // behind the check above. -2^63 itself fits and is let through.
  return static_cast<std::int64_t>(micro);
}

bool isObjectPath(const std::string& text) {
  // D-Bus object paths: "/" alone, or "/"-separated non-empty elements of [A-Za-z0-9_].
  if (text.empty() || text.front() != '/')
    return false;
  if (text.size() == 1)
    return true;
  if (text.back() == '/')
    return false;
  char previous = '\0';
  for (char c : text) {
    const bool element =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!element && c != '/')
      return false;
    // Two slashes in a row enclose an empty element, so "/a//b" fails at the second; the '\0'
    // start keeps the leading slash from counting as a repeat.
    if (c == '/' && previous == '/')
      return false;
    previous = c;
  }
  return true;
}

std::optional<std::string> usableTrackId(const Metadata& metadata) {
  auto found = metadata.find("mpris:trackid");
  if (found == metadata.end())
    return std::nullopt;
  std::optional<std::string> id = textOf(found->second);
  if (!id || !isObjectPath(*id) || *id == kNoTrack)
    return std::nullopt;
  return id;
}

TrackInfo trackInfoOf(const sdbus::Variant& value) {
  // A player sending Metadata of another type has, as far as anyone can tell, none.
  if (value.peekValueType() != "a{sv}")
    return {};
  const auto metadata = value.get<Metadata>();
  TrackInfo track;
  track.title = metadataText(metadata, "xesam:title");
  track.artist = metadataText(metadata, "xesam:artist");
  track.artUrl = metadataText(metadata, "mpris:artUrl");
  track.trackId = usableTrackId(metadata);
  track.lengthUs = metadataNumber(metadata, "mpris:length");
  return track;
}

PropertyUpdate propertyUpdateOf(const PropertyMap& properties) {
  PropertyUpdate update;
  // Each value on its own: one of a type that does not hold what it claims spoils only itself.
  auto read = [&](const char* name, auto&& take) {
    // A name absent from the map leaves its field untouched, so a change signal carrying only Rate
    // sets nothing else in the update.
    if (auto found = properties.find(name); found != properties.end()) {
      try {
        take(found->second);
      } catch (const sdbus::Error&) {
      }
    }
  };
  read("PlaybackStatus",
       [&](const sdbus::Variant& v) { update.playbackStatus = textOf(v).value_or(""); });
  read("Metadata", [&](const sdbus::Variant& v) {
    // The empty TrackInfo is stored first so that, if trackInfoOf throws, the update still records
    // that Metadata was sent rather than looking as if it was absent. Position is handled alike.
    update.metadata = TrackInfo{};
    update.metadata = trackInfoOf(v);
  });
  read("Position", [&](const sdbus::Variant& v) {
    update.positionUs = std::optional<double>();
    update.positionUs = numberOf(v);
  });
  read("Rate", [&](const sdbus::Variant& v) { update.rate = numberOf(v); });
  return update;
}

}  // namespace platform::mpris
