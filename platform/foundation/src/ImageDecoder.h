#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/Image.h"

namespace platform {

// Pictures larger than this are refused before any pixel memory is taken: a few hundred bytes
// of PNG can claim gigabytes of pixels. Album art is rarely above 3000 x 3000.
constexpr int kMaxImageSide = 8192;
constexpr std::uint64_t kMaxImagePixels = 64ull * 1024ull * 1024ull;

inline bool withinImageLimits(std::uint64_t width, std::uint64_t height) {
  return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
         width * height <= kMaxImagePixels;
}

bool looksLikePng(const std::uint8_t* data, std::size_t size);
bool looksLikeJpeg(const std::uint8_t* data, std::size_t size);

// Each gives 8-bit RGBA, or none when the bytes are corrupt, truncated or too large.
std::shared_ptr<Image> decodePng(const std::uint8_t* data, std::size_t size);
std::shared_ptr<Image> decodeJpeg(const std::uint8_t* data, std::size_t size);

}  // namespace platform
