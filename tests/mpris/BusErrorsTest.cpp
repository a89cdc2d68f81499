/*
 * Checks how a failed D-Bus call becomes the error record that is reported. `classify` sorts the
 * failure by the error's name and by how long the call ran against its timeout, and `errorInfoOf`
 * then builds a record of message, number and name from the error and that result. The tests chain
 * the two in that order, and then check that an overlong message is shortened without splitting a
 * character.
 */
#include <gtest/gtest.h>

#include "BusErrors.h"

namespace platform::mpris {
namespace {

using std::chrono::milliseconds;

struct ErrorRow {
  const char* name;
  milliseconds elapsed;
  CallFailure failure;
  std::int64_t number;
};

TEST(BusErrors, FailuresAreToldApartAndCarryNameMessageAndNumber) {
  const milliseconds timeout(200);
  // NoReply is the name that time decides: at 201 ms of a 200 ms timeout the call timed out, at 3
  // ms the peer went away. The number follows the kind of failure and not the name, so
  // ServiceUnknown and NameHasNoOwner share one.
  const ErrorRow rows[] = {
      {"org.freedesktop.DBus.Error.Timeout", milliseconds(200), CallFailure::TimedOut, -1712},
      {"org.freedesktop.DBus.Error.NoReply", milliseconds(201), CallFailure::TimedOut, -1712},
      // Same name, early: the peer disconnected during the call.
      {"org.freedesktop.DBus.Error.NoReply", milliseconds(3), CallFailure::WentAway, -609},
      {"org.freedesktop.DBus.Error.ServiceUnknown", milliseconds(1), CallFailure::Gone, -600},
      {"org.freedesktop.DBus.Error.NameHasNoOwner", milliseconds(1), CallFailure::Gone, -600},
      {"org.freedesktop.DBus.Error.Disconnected", milliseconds(1), CallFailure::WentAway, -609},
      {"org.freedesktop.DBus.Error.UnknownMethod", milliseconds(1), CallFailure::Refused, -1},
      {"org.mpris.MediaPlayer2.Player.Error.NoTrack", milliseconds(1), CallFailure::Refused, -1},
  };
  for (const auto& row : rows) {
    const sdbus::Error error(row.name, "it went wrong");
    const CallFailure failure = classify(error.getName(), row.elapsed, timeout);
    EXPECT_EQ(failure, row.failure) << row.name;
    const ErrorInfo info = errorInfoOf(error, failure);
    // The description is compared whole, so the order of its keys and its quoting are fixed here
    // too.
    EXPECT_EQ(info.description(), std::string("{message = \"it went wrong\"; number = ") +
                                      std::to_string(row.number) + "; name = \"" + row.name +
                                      "\"}");
  }
  // Without a message the name stands in, so the error line always says something.
  const ErrorInfo bare = errorInfoOf(sdbus::Error("org.example.Error.Bare"), CallFailure::Refused);
  EXPECT_EQ(std::get<std::string>(*bare.find("message")), "org.example.Error.Bare");
}

// The limit counts bytes, and the ellipsis is added beyond it.
TEST(BusErrors, LongMessagesAreCutAtACharacterBoundary) {
  struct Row {
    std::string message;
    std::string expected;
  };
  // Parentheses are needed: braces would make a list of characters instead of a repeated one.
  const std::string limit(kMessageLimit, 'x');
  // In the last row the two-byte character starts on the limit's last byte. Keeping it would go
  // one byte over, and cutting inside it would leave broken UTF-8, so the text ends one byte short
  // of the limit.
  const Row rows[] = {
      {limit, limit},
      {limit + "y", limit + "\u2026"},
      {std::string(100'000, 'z'), std::string(kMessageLimit, 'z') + "\u2026"},
      // A two-byte character across the limit goes whole.
      {std::string(kMessageLimit - 1, 'x') + "\u00e9tc",
       std::string(kMessageLimit - 1, 'x') + "\u2026"},
  };
  for (const auto& row : rows) {
    const ErrorInfo info = errorInfoOf("org.example.Error", row.message, CallFailure::Refused);
    // A failure prints the length, since the message itself can be 100,000 characters.
    EXPECT_EQ(std::get<std::string>(*info.find("message")), row.expected) << row.message.size();
  }
}

}  // namespace
}  // namespace platform::mpris
