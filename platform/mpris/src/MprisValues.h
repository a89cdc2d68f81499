#pragma once

#include <sdbus-c++/Types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "PlayerCache.h"

// Turning the values MPRIS players send into the answers of the player vocabulary. Players are
// loose about types (lengths as int32 or double, one artist as a plain string), so every reader
// here accepts what can sensibly be meant and gives "no value" for the rest.
namespace platform::mpris {

using Metadata = std::map<std::string, sdbus::Variant>;

// A text: "s" (and "o", which some players use for addresses). Anything else gives none.
std::optional<std::string> textOf(const sdbus::Variant& value);

// xesam:artist is a list ("as"), joined with ", "; a plain string is taken as a single artist.
// Empty names are left out, and a list with no name left ("", [""], []) is no artist.
std::optional<std::string> artistOf(const sdbus::Variant& value);

// Any numeric D-Bus type: y n q i u x t d. Non-finite doubles give none.
std::optional<double> numberOf(const sdbus::Variant& value);

// The key's text, artist list or number in Metadata; none when missing or of another type.
std::optional<std::string> metadataText(const Metadata& metadata, const std::string& key);
std::optional<double> metadataNumber(const Metadata& metadata, const std::string& key);

// The state code of the player vocabulary: "kPSP" for Playing, "kPSp" for Paused, and "kPSS"
// (which the bridge reads as paused) for Stopped, an unknown text or none.
std::string stateCode(const std::optional<std::string>& playbackStatus);

// A decimal text with a point, whatever the locale, that reads back as exactly `value`
// (shortest round-trip form, never an exponent). None for NaN and infinities.
std::optional<std::string> decimalText(double value);

// Position (µs) as seconds and mpris:length (µs) as milliseconds; negative values are the
// players' "unknown" and give none.
std::optional<std::string> secondsText(double microseconds);
std::optional<std::string> millisecondsText(double microseconds);

// Seconds as whole microseconds for SetPosition and Seek; none when out of the int64 range or
// not a number.
std::optional<std::int64_t> microsecondsOf(double seconds);

// The track id SetPosition needs: mpris:trackid as an object path ("o", or an "s" holding a
// valid path), unless it is MPRIS's "no track" path.
std::optional<std::string> usableTrackId(const Metadata& metadata);

bool isObjectPath(const std::string& text);

// The bridge's view of a property map (GetAll's answer, PropertiesChanged's changes): read on
// the thread that received it, so that only plain values travel on.
using PropertyMap = std::map<std::string, sdbus::Variant>;
TrackInfo trackInfoOf(const sdbus::Variant& metadata);
PropertyUpdate propertyUpdateOf(const PropertyMap& properties);

}  // namespace platform::mpris
