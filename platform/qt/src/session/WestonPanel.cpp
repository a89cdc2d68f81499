/*
 * Finds the text of weston.ini and works out from it which band of the screen weston's panel
 * holds. The text is scanned line by line for one key, and its value picks the edge of the strut.
 * Reading the file and interpreting it are separate, so the interpretation depends only on its
 * arguments.
 */
#include "session/WestonPanel.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

namespace platform::qt {

namespace {

constexpr double panelHeight = 32.0;
constexpr std::streamsize largestConfiguration = 64 * 1024;

std::string_view trimmed(std::string_view text) {
  // std::isspace is undefined for negative values, which a plain char can hold for non-ASCII
  // bytes; hence the cast.
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  return text;
}

// The value of `key` in [shell], as weston reads it (the last one counts), or "top".
std::string panelPosition(const std::string& westonIni) {
  std::istringstream lines(westonIni);
  std::string line;
  std::string section;
  std::string position = "top";
  while (std::getline(lines, line)) {
    const std::string_view text = trimmed(line);
    if (text.starts_with('[') && text.ends_with(']')) {
      section = std::string(trimmed(text.substr(1, text.size() - 2)));
      continue;
    }
    const std::size_t equals = text.find('=');
    // The whole trimmed key must match, so "panel-position = bottom" counts and
    // "#panel-position=bottom" does not.
    if (section == "shell" && equals != std::string_view::npos &&
        trimmed(text.substr(0, equals)) == "panel-position") {
      position = std::string(trimmed(text.substr(equals + 1)));
    }
  }
  return position;
}

std::string fileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  // A file that cannot be opened leaves gcount() at 0, so the result is empty and the position
  // stays "top".
  std::string text(static_cast<std::size_t>(largestConfiguration), '\0');
  file.read(text.data(), largestConfiguration);
  text.resize(static_cast<std::size_t>(file.gcount()));
  return text;
}

}  // namespace

std::optional<DockStrut> westonPanelStrut(const std::string& westonIni,
                                          platform::ui::Size display) {
  const std::string position = panelPosition(westonIni);
  // Spans end on the last pixel, inclusive: a width of 1920 gives 1919.
  const double lastX = display.width - 1.0;
  DockStrut strut;
  if (position == "top") {
    strut.top = panelHeight;
    strut.topEndX = lastX;
  } else if (position == "bottom") {
    strut.bottom = panelHeight;
    strut.bottomEndX = lastX;
  } else {
    // Reached by any other value too, including an empty one.
    return std::nullopt;
  }
  return strut;
}

std::string westonConfiguration() {
  // The first variable that is set and not empty decides alone: if its file cannot be read, the
  // later places are not tried.
  if (const char* file = std::getenv("WESTON_CONFIG_FILE"); file != nullptr && *file != '\0') {
    return fileText(file);
  }
  if (const char* folder = std::getenv("XDG_CONFIG_HOME"); folder != nullptr && *folder != '\0') {
    return fileText(std::string(folder) + "/weston.ini");
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return fileText(std::string(home) + "/.config/weston.ini");
  }
  return {};
}

}  // namespace platform::qt
