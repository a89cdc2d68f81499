/*
 * Loads a committed test file as raw bytes, and turns bytes into a string so that tests can
 * compare them with text.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "platform/UrlSession.h"

// The committed decoder fixtures (made by fixtures/make-fixtures.sh).
inline platform::Bytes readFixture(const std::string& name) {
  const std::filesystem::path path = std::filesystem::path(MELOBAR_URL_FIXTURES) / name;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    throw std::runtime_error("missing fixture " + path.string());
  }
  // Binary mode and the unformatted iterators keep whitespace and line ends as they are.
  return platform::Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

inline std::string asText(const platform::Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}
