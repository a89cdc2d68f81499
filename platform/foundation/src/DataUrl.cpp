/*
 * Turns a data: address into bytes and a MIME type without any transfer. decodeDataUrl() splits
 * the address at its first comma, undoes the percent escapes of the payload and then, if the
 * header ends in the base64 marker, decodes that result again. The size limit is tested twice,
 * roughly on the raw payload and exactly on the final bytes. Malformed input ends in a failure
 * result, never in partial data.
 */
#include "DataUrl.h"

#include <cctype>
#include <optional>
#include <string_view>

namespace platform {

namespace {

constexpr std::string_view kDefaultMimeType = "text/plain";

int base64Value(std::uint8_t c) {
  if (c >= 'A' && c <= 'Z') {
    return c - 'A';
  }
  if (c >= 'a' && c <= 'z') {
    return c - 'a' + 26;
  }
  if (c >= '0' && c <= '9') {
    return c - '0' + 52;
  }
  if (c == '+') {
    return 62;
  }
  if (c == '/') {
    return 63;
  }
  return -1;
}

// Forgiving base64 as browsers decode data: addresses: ASCII white space is ignored and the
// trailing padding may be left out.
std::optional<Bytes> base64Decode(const Bytes& text) {
  Bytes symbols;
  symbols.reserve(text.size());
  for (std::uint8_t c : text) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\f' && c != '\r') {
      symbols.push_back(c);
    }
  }
  if (symbols.size() % 4 == 0) {
    // Padding goes only when it completes a group of four: "TQ==" becomes "TQ", while "TQ=" keeps
    // its sign and is refused below, as '=' has no base64 value.
    for (int i = 0; i < 2 && !symbols.empty() && symbols.back() == '='; ++i) {
      symbols.pop_back();
    }
  }
  // A lone last symbol carries six bits, too few for a byte.
  if (symbols.size() % 4 == 1) {
    return std::nullopt;
  }
  Bytes bytes;
  bytes.reserve(symbols.size() / 4 * 3 + 2);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (std::uint8_t c : symbols) {
    const int value = base64Value(c);
    if (value < 0) {
      return std::nullopt;
    }
    buffer = (buffer << 6) | static_cast<std::uint32_t>(value);
    bits += 6;
    // "TQ" gives 19 and 16, so twelve bits holding 1232; shifted right by four that is 77, the
    // letter M. The four bits left over at the end are dropped unchecked. Older bits shifted out
    // of the buffer have already been written.
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<std::uint8_t>((buffer >> bits) & 0xFFu));
    }
  }
  return bytes;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

}  // namespace

std::optional<Bytes> percentDecode(std::string_view text) {
  Bytes bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      bytes.push_back(static_cast<std::uint8_t>(text[i]));
      continue;
    }
    // Both digits must lie inside the text: "%41" passes with i = 0 and size 3, "%4" fails.
    if (i + 2 >= text.size()) {
      return std::nullopt;
    }
    const int high = hexValue(text[i + 1]);
    const int low = hexValue(text[i + 2]);
    if (high < 0 || low < 0) {
      return std::nullopt;
    }
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    i += 2;
  }
  return bytes;
}

UrlResult decodeDataUrl(const std::string& url, std::size_t maxBytes) {
  constexpr std::string_view kPrefix = "data:";
  if (url.size() < kPrefix.size() || !equalsIgnoringCase(url.substr(0, kPrefix.size()), kPrefix)) {
    return UrlResult::failure(UrlError::Code::BadUrl, "not a data: address");
  }
  const auto comma = url.find(',', kPrefix.size());
  if (comma == std::string::npos) {
    return UrlResult::failure(UrlError::Code::BadUrl, "data: address without a comma");
  }
  std::string_view header = std::string_view(url).substr(kPrefix.size(), comma - kPrefix.size());
  const std::string_view payload = std::string_view(url).substr(comma + 1);
  // Like a download, read no further than the limit: an encoded byte takes at most three
  // characters (a percent escape), so a longer payload decodes to more than the limit. Checked
  // before any copy is made.
  if (payload.size() / 3 > maxBytes) {
    return UrlResult::failure(UrlError::Code::TooLarge, "data: address over the size limit");
  }

  bool isBase64 = false;
  constexpr std::string_view kBase64 = ";base64";
  // Only a marker at the very end of the header counts; elsewhere it stays in the header and the
  // payload is not treated as base64.
  if (header.size() >= kBase64.size() &&
      equalsIgnoringCase(header.substr(header.size() - kBase64.size()), kBase64)) {
    isBase64 = true;
    header.remove_suffix(kBase64.size());
  }
  // Escapes come first because base64 symbols may themselves be escaped, such as %3D for the
  // padding sign.
  std::optional<Bytes> bytes = percentDecode(payload);
  if (!bytes) {
    return UrlResult::failure(UrlError::Code::BadUrl, "bad percent escape in data: address");
  }
  if (isBase64) {
    bytes = base64Decode(*bytes);
    if (!bytes) {
      return UrlResult::failure(UrlError::Code::BadUrl, "bad base64 in data: address");
    }
  }
  // The earlier test lets some oversized payloads through: with a limit of 10, 32 plain characters
  // pass it (32 / 3 is 10) but decode to 32 bytes.
  if (bytes->size() > maxBytes) {
    return UrlResult::failure(UrlError::Code::TooLarge, "data: address over the size limit");
  }

  std::string mimeType = mimeTypeWithoutParameters(header);
  if (mimeType.empty()) {
    mimeType = kDefaultMimeType;
  }
  UrlResult result;
  result.data = std::move(bytes);
  result.response = UrlResponse{url, 0, std::move(mimeType)};
  return result;
}

}  // namespace platform
