#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/Image.h"

namespace platform {

// Pictures larger than this are refused before any pixel memory is taken: a few hundred bytes
// of PNG can claim gigabytes of pixels. 8192 x 8192 (64 Mpixel, 256 MB of RGBA) is far above
// any album art, which is rarely over 3000 x 3000.
constexpr std::uint32_t kMaxImageSide = 8192;

inline bool withinImageLimits(std::uint32_t width, std::uint32_t height) {
  return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide;
}

bool looksLikePng(const std::uint8_t* data, std::size_t size);
bool looksLikeJpeg(const std::uint8_t* data, std::size_t size);

// Each gives 8-bit RGBA, or none when the bytes are corrupt, truncated or too large.
std::shared_ptr<Image> decodePng(const std::uint8_t* data, std::size_t size);
std::shared_ptr<Image> decodeJpeg(const std::uint8_t* data, std::size_t size);

}  // namespace platform
