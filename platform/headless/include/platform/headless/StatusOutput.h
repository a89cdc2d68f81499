#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

namespace platform::headless {

// How a --headless run prints the status item, one line per visible change.
enum class StatusFormat {
  // {"title":"Artist - Title ","image":null} or {"title":null,"image":"StatusBarButtonImage"}
  Json,
  // Waybar's custom-module JSON: {"text":…,"tooltip":…,"class":…,"alt":…}. text and tooltip
  // are Pango markup (Waybar's default), so the player's text goes in escaped.
  Waybar,
  // The text itself; an empty line while the item shows its icon.
  Text,
};

// What the item's text stands for: the artist and title it was composed of, and whether the
// player was playing when it was drawn. Only the Waybar format uses it (tool tip, class).
struct NowPlaying {
  std::string artist;
  std::string title;
  bool playing = false;
  // The text they were made into (a --text-format's); empty: "Artist - Title ".
  std::string text{};
  friend bool operator==(const NowPlaying&, const NowPlaying&) = default;
};

struct StatusOutput {
  // Where the lines go; none prints nothing. Not owned: it must outlive the backend and the
  // status items made while it is installed.
  std::ostream* stream = nullptr;
  StatusFormat format = StatusFormat::Json;
  // The descriptor `stream` writes to. When given, the application terminates as soon as its
  // reader goes away (a pipe's read end closed), or when a line cannot be written.
  int descriptor = -1;
  // Asked on every change, on the main thread; none, or details that do not compose the
  // item's text, are left out (the details of the latest change stand in for none).
  std::function<std::optional<NowPlaying>()> nowPlaying;
  // Print the line for what the item shows once the launch is done (on the main run loop's
  // first turn), even when it shows nothing, and then terminate the application.
  bool once = false;
  // With `once`: called on that first turn with the printing, which it calls (once, on the main
  // thread) when the line may go out, e.g. when the player found at start has answered. None:
  // the line goes out on that first turn.
  std::function<void(std::function<void()> print)> whenReady;
};

}  // namespace platform::headless
