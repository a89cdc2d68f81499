#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// --text-format TEMPLATE: the status item's text made from the player's fields, e.g.
// "{title} by {artist}". "{{" and "}}" stand for the braces themselves.
enum class TextField { Artist, Title, Album, Status, Position, Length, Player };

// What each field stands for at one redraw; a field the player does not give is empty.
struct TextFields {
  std::string artist;
  std::string title;
  std::string album;
  std::string status;    // "playing" or "paused"
  std::string position;  // as the panel writes times, "01:05"
  std::string length;
  std::string player;
};

class TextTemplate {
 public:
  // The template, or one line saying what is wrong with it (an unknown field, by name; a brace
  // left open; a "}" that closes nothing).
  static std::variant<TextTemplate, std::string> parse(std::string_view source);

  // Whether the template names `field`: only the fields it names are asked of the player.
  bool uses(TextField field) const;
  std::string render(const TextFields& fields) const;

  friend bool operator==(const TextTemplate&, const TextTemplate&) = default;

 private:
  struct Piece {
    std::string literal;             // comes first
    std::optional<TextField> field;  // then this field, if any
    friend bool operator==(const Piece&, const Piece&) = default;
  };
  std::vector<Piece> pieces_;
};

// "{artist} {title} {album} {status} {position} {length} {player}", for messages and help.
std::string textFieldNames();

// The first `maxCharacters` characters of UTF-8 `text` when it has more, the last of them "…";
// otherwise the text unchanged. A character is never cut inside its byte sequence.
std::string elidedText(std::string_view text, std::size_t maxCharacters);
