#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/Image.h"

namespace platform {

// Pictures larger than this are refused before any pixel memory is taken: a few hundred bytes
// of PNG can claim gigabytes of pixels. 8192 x 8192 is far above any album art, which is
// rarely over 3000 x 3000.
constexpr std::uint32_t kMaxImageSide = 8192;
// The most pixels a decoder holds at once (64 MiB of RGBA): the result, or the whole source
// where it can't be read row by row (an interlaced PNG). A picture scaled down while it is
// decoded holds only its result and a row or two of the source.
constexpr std::uint64_t kMaxHeldPixels = 16u * 1024u * 1024u;

inline bool withinImageLimits(std::uint32_t width, std::uint32_t height) {
  return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide;
}

inline bool withinHeldPixels(std::uint64_t width, std::uint64_t height) {
  return width * height <= kMaxHeldPixels;
}

bool looksLikePng(const std::uint8_t* data, std::size_t size);
bool looksLikeJpeg(const std::uint8_t* data, std::size_t size);

// Each gives 8-bit RGBA fitted within maxWidth x maxHeight (0: no bound), or none when the
// bytes are corrupt, truncated or too large (then marked so).
Image::Decoded decodePng(const std::uint8_t* data, std::size_t size, int maxWidth, int maxHeight);
Image::Decoded decodeJpeg(const std::uint8_t* data, std::size_t size, int maxWidth, int maxHeight);

}  // namespace platform
