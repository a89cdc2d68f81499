#pragma once

#include <QString>
#include <string>

namespace platform::qt {

// What a widget lays out of a text: at most `maxBytes` of its UTF-8 (cut before a character
// that would not fit whole). A player's text can be megabytes long; no label or tool tip is
// wider than a few hundred characters, and laying out the rest would cost the main thread
// seconds. Display only: the model keeps the whole text.
struct DisplayText {
  QString text;
  bool cut = false;  // part of the text was left off
};

DisplayText displayPrefix(const std::string& utf8, std::size_t maxBytes);

}  // namespace platform::qt
