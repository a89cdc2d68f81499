/*
 * Splits interface text into entries, one for each line that isn't blank or a comment.
 * parseInterface cuts off a line at a time and hands it to parseLine, which drives a LineReader
 * whose cursor moves only forward through kind, key, equals sign and value. A failure comes back
 * as an empty optional with its message in the shared error string. parseInterface adds the line
 * number and stops there, keeping the entries read so far.
 */
#include "InterfaceParser.h"

namespace platform::ui {

namespace {

bool isSpace(char c) {
  // Lines are cut at '\n' alone, so the '\r' of a CRLF ending is still there and has to count as
  // space.
  return c == ' ' || c == '\t' || c == '\r';
}
bool isNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool isNameChar(char c) {
  return isNameStart(c) || (c >= '0' && c <= '9') || c == '-';
}

// Reads the tokens of one line; the cursor moves along `rest`.
class LineReader {
 public:
  explicit LineReader(std::string_view line) : rest_(line) {}

  void skipSpace() {
    while (!rest_.empty() && isSpace(rest_.front())) {
      rest_.remove_prefix(1);
    }
  }
  // Also moves past the space, which is what puts parseLine's loop on the next key. A '#' opens a
  // comment only where a token could begin: a=b#c has the value b#c.
  bool atEnd() {
    skipSpace();
    return rest_.empty() || rest_.front() == '#';
  }
  // An empty result means no name starts here, and the cursor hasn't moved.
  std::string name() {
    std::size_t length = 0;
    if (!rest_.empty() && isNameStart(rest_.front())) {
      while (length < rest_.size() && isNameChar(rest_[length])) {
        ++length;
      }
    }
    std::string result(rest_.substr(0, length));
    rest_.remove_prefix(length);
    return result;
  }
  bool take(char c) {
    if (!rest_.empty() && rest_.front() == c) {
      rest_.remove_prefix(1);
      return true;
    }
    return false;
  }
  bool startsValue() const { return !rest_.empty() && !isSpace(rest_.front()); }
  char peek() const { return rest_.empty() ? '\0' : rest_.front(); }

  // A bare value runs to the next space; a quoted one to its closing quote.
  std::optional<std::string> value(std::string& error) {
    if (!take('"')) {
      // A length of zero is accepted, so key= at the end of a line gives an empty value.
      std::size_t length = 0;
      while (length < rest_.size() && !isSpace(rest_[length])) {
        if (rest_[length] == '"') {
          error = "a quote inside an unquoted value";
          return std::nullopt;
        }
        ++length;
      }
      std::string result(rest_.substr(0, length));
      rest_.remove_prefix(length);
      return result;
    }
    std::string result;
    while (!rest_.empty()) {
      const char c = rest_.front();
      rest_.remove_prefix(1);
      if (c == '"') {
        // Keeps title="A"id=x from being read as two attributes; space, the end of the line or a
        // comment may follow the quote.
        if (startsValue() && peek() != '#') {
          error = "expected a space after a quoted value";
          return std::nullopt;
        }
        return result;
      }
      if (c != '\\') {
        result += c;
        continue;
      }
      if (rest_.empty()) {
        // A backslash as the last character escapes nothing, so it ends up as an unterminated
        // value.
        break;
      }
      const char escaped = rest_.front();
      rest_.remove_prefix(1);
      switch (escaped) {
        case '"':
        case '\\':
          result += escaped;
          break;
        case 'n':
          result += '\n';
          break;
        case 't':
          result += '\t';
          break;
        default:
          error = std::string("unknown escape \\") + escaped + " in a quoted value";
          return std::nullopt;
      }
    }
    error = "unterminated quoted value";
    return std::nullopt;
  }

 private:
  std::string_view rest_;
};

std::optional<InterfaceEntry> parseLine(std::string_view text, int line, std::string& error) {
  LineReader reader(text);
  InterfaceEntry entry;
  entry.line = line;
  // Nothing skips space before the kind, so an indented line is a syntax error.
  entry.kind = reader.name();
  if (entry.kind.empty()) {
    error = "expected a control kind at the start of the line";
    return std::nullopt;
  }
  while (!reader.atEnd()) {
    const std::string key = reader.name();
    if (key.empty() || !reader.take('=')) {
      error = "expected key=value";
      return std::nullopt;
    }
    auto value = reader.value(error);
    if (!value) {
      return std::nullopt;
    }
    if (!entry.attributes.emplace(key, std::move(*value)).second) {
      error = "attribute \"" + key + "\" given twice";
      return std::nullopt;
    }
  }
  return entry;
}

}  // namespace

ParsedInterface parseInterface(std::string_view text) {
  ParsedInterface parsed;
  int line = 0;
  while (!text.empty()) {
    // Counted before the blank-line check, so skipped lines keep the reported numbers right.
    ++line;
    const std::size_t end = text.find('\n');
    const std::string_view current = text.substr(0, end);
    // The last line may lack a newline; then everything left is consumed, which ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

    LineReader probe(current);
    if (probe.atEnd()) {
      continue;  // blank or comment
    }
    std::string error;
    auto entry = parseLine(current, line, error);
    if (!entry) {
      parsed.error = InterfaceSyntaxError{line, std::move(error)};
      return parsed;
    }
    parsed.entries.push_back(std::move(*entry));
  }
  return parsed;
}

}  // namespace platform::ui
