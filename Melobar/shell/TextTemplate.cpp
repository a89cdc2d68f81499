/*
 * Parses a template into pieces, each a literal text followed by at most one field, and renders it
 * by joining the pieces with the field values. Mistakes are found while parsing, so render has no
 * failure to report. One table of names serves both the parser and the list shown in messages, and
 * elidedText shortens text by UTF-8 characters, here for quoting the template.
 */
#include "shell/TextTemplate.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

struct NamedField {
  std::string_view name;
  TextField field;
};

// The order here is the order in which textFieldNames lists them.
constexpr std::array<NamedField, 7> namedFields{{
    {"artist", TextField::Artist},
    {"title", TextField::Title},
    {"album", TextField::Album},
    {"status", TextField::Status},
    {"position", TextField::Position},
    {"length", TextField::Length},
    {"player", TextField::Player},
}};

// What a template may echo of itself in a message line.
std::string shown(std::string_view text) {
  constexpr std::size_t maxCharacters = 40;
  return elidedText(text, maxCharacters);
}

const std::string& valueOf(const TextFields& fields, TextField field) {
  switch (field) {
    case TextField::Artist:
      return fields.artist;
    case TextField::Title:
      return fields.title;
    case TextField::Album:
      return fields.album;
    case TextField::Status:
      return fields.status;
    case TextField::Position:
      return fields.position;
    case TextField::Length:
      return fields.length;
    case TextField::Player:
      break;
  }
  return fields.player;
}

bool isContinuationByte(char c) {
  // UTF-8 continuation bytes have 10 as their top two bits.
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

std::variant<TextTemplate, std::string> TextTemplate::parse(std::string_view source) {
  TextTemplate made;
  Piece piece;
  for (std::size_t i = 0; i < source.size(); ++i) {
    const char c = source[i];
    // Doubled braces are taken before single ones: "{{{title}" gives a literal "{" and then the
    // title field.
    if ((c == '{' || c == '}') && i + 1 < source.size() && source[i + 1] == c) {
      piece.literal += c;
      ++i;
      continue;
    }
    if (c == '}') {
      return "a \"}\" that closes no field (write \"}}\" for the brace itself)";
    }
    if (c != '{') {
      piece.literal += c;
      continue;
    }
    const std::size_t close = source.find('}', i + 1);
    if (close == std::string_view::npos) {
      return "a \"{\" left open in " + shown(source.substr(i)) +
             " (write \"{{\" for the brace itself)";
    }
    // The name is matched exactly, so "{ title}" or "{}" is an unknown field.
    const std::string_view name = source.substr(i + 1, close - i - 1);
    const auto* known = std::find_if(namedFields.begin(), namedFields.end(),
                                     [&](const NamedField& f) { return f.name == name; });
    if (known == namedFields.end()) {
      return "unknown field {" + shown(name) + "} (the fields are " + textFieldNames() + ")";
    }
    // "{title} by {artist}" makes two pieces: an empty literal with Title, then " by " with
    // Artist.
    piece.field = known->field;
    made.pieces_.push_back(std::move(piece));
    piece = Piece{};
    i = close;
  }
  // Text after the last field becomes a piece with no field; an empty template makes no pieces.
  if (!piece.literal.empty()) {
    made.pieces_.push_back(std::move(piece));
  }
  return made;
}

bool TextTemplate::uses(TextField field) const {
  return std::any_of(pieces_.begin(), pieces_.end(),
                     [field](const Piece& piece) { return piece.field == field; });
}

std::string TextTemplate::render(const TextFields& fields) const {
  std::string text;
  for (const Piece& piece : pieces_) {
    text += piece.literal;
    if (piece.field) {
      text += valueOf(fields, *piece.field);
    }
  }
  return text;
}

std::string textFieldNames() {
  std::string names;
  for (const NamedField& named : namedFields) {
    if (!names.empty()) {
      names += ' ';
    }
    names += '{';
    names += named.name;
    names += '}';
  }
  return names;
}

std::string elidedText(std::string_view text, std::size_t maxCharacters) {
  // Where each character begins: a byte that does not continue a UTF-8 sequence (a stray
  // continuation byte at the very start counts as a character of its own).
  std::size_t characters = 0;
  std::size_t keep = 0;  // bytes of the first maxCharacters - 1 characters
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == 0 || !isContinuationByte(text[i])) {
      ++characters;
      // With a limit of 4, "abcde" sets keep to 3 at "d" and returns "abc…" at "e"; "abcd" ends
      // the loop and is returned whole.
      if (characters == maxCharacters) {
        keep = i;
      }
      if (characters > maxCharacters) {
        return std::string(text.substr(0, keep)) + "\u2026";
      }
    }
  }
  return std::string(text);
}
