#include "panel/DisplayText.h"

namespace platform::qt {

DisplayText displayPrefix(const std::string& utf8, std::size_t maxBytes) {
  if (utf8.size() <= maxBytes) {
    return {QString::fromStdString(utf8), false};
  }
  std::size_t end = maxBytes;
  // Back over continuation bytes (10xxxxxx) to the start of the character that didn't fit.
  while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0U) == 0x80U) {
    --end;
  }
  return {QString::fromUtf8(utf8.data(), static_cast<qsizetype>(end)), true};
}

}  // namespace platform::qt
