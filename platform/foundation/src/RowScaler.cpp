/*
 * Works out a reduced picture size and averages decoded rows down to it. allocate has to succeed
 * before the first addRow, and finish comes last because it moves the pixels out. Source column x
 * falls into target column x * width / sourceWidth, and rows likewise, so each target pixel
 * averages a whole block. An empty sums_ marks the unscaled case.
 */
#include "RowScaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace platform {

PixelSize fittedSize(std::uint32_t width, std::uint32_t height, int maxWidth, int maxHeight) {
  double scale = 1.0;
  if (maxWidth > 0) {
    scale = std::min(scale, static_cast<double>(maxWidth) / width);
  }
  if (maxHeight > 0) {
    scale = std::min(scale, static_cast<double>(maxHeight) / height);
  }
  if (scale >= 1.0) {
    return {width, height};
  }
  // 1000 x 500 within 200 x 200 gives the factors 0.2 and 0.4; the smaller one wins and the result
  // is 200 x 100. The clamp keeps one pixel of a side that would round to zero.
  const auto side = [scale](std::uint32_t length) {
    return std::clamp(static_cast<std::uint32_t>(std::lround(length * scale)), 1U, length);
  };
  return {side(width), side(height)};
}

// The target is capped at the source's size, so each target column and row receives at least one
// source pixel and the averages have a divisor above zero.
RowScaler::RowScaler(std::uint32_t sourceWidth, std::uint32_t sourceHeight, std::uint32_t width,
                     std::uint32_t height)
    : sourceWidth_(sourceWidth),
      sourceHeight_(sourceHeight),
      width_(std::min(width, sourceWidth)),
      height_(std::min(height, sourceHeight)) {}

bool RowScaler::allocate() noexcept {
  try {
    pixels_.assign(static_cast<std::size_t>(width_) * height_ * 4, 0);
    if (width_ != sourceWidth_ || height_ != sourceHeight_) {
      targetColumn_.resize(sourceWidth_);
      columnCount_.assign(width_, 0);
      for (std::uint32_t x = 0; x < sourceWidth_; ++x) {
        // The product is taken in 64 bits so it cannot overflow. Five columns into two map to 0 0
        // 0 1 1, which makes the counts 3 and 2.
        targetColumn_[x] = static_cast<std::uint32_t>(std::uint64_t{x} * width_ / sourceWidth_);
        ++columnCount_[targetColumn_[x]];
      }
      sums_.assign(static_cast<std::size_t>(width_) * 4, 0);
    }
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void RowScaler::addRow(const std::uint8_t* rgba) noexcept {
  // Surplus rows are ignored, which keeps the writes inside pixels_.
  if (sourceRow_ >= sourceHeight_) {
    return;
  }
  const std::uint32_t row = sourceRow_++;
  if (sums_.empty()) {
    std::memcpy(pixels_.data() + std::size_t{row} * width_ * 4, rgba, std::size_t{width_} * 4);
    return;
  }
  const auto target = static_cast<std::uint32_t>(std::uint64_t{row} * height_ / sourceHeight_);
  // Rows arrive in order and the target never goes back, so a new target means the band before it
  // is complete.
  if (target != targetRow_) {
    flush();
    targetRow_ = target;
  }
  for (std::uint32_t x = 0; x < sourceWidth_; ++x, rgba += 4) {
    std::uint64_t* sum = &sums_[std::size_t{targetColumn_[x]} * 4];
    const std::uint64_t alpha = rgba[3];
    sum[0] += rgba[0] * alpha;
    sum[1] += rgba[1] * alpha;
    sum[2] += rgba[2] * alpha;
    sum[3] += alpha;
  }
  ++rowsInBand_;
  // No later row will trigger the flush of the last band.
  if (sourceRow_ == sourceHeight_) {
    flush();
  }
}

void RowScaler::flush() noexcept {
  if (rowsInBand_ == 0) {
    return;
  }
  std::uint8_t* out = pixels_.data() + std::size_t{targetRow_} * width_ * 4;
  for (std::uint32_t x = 0; x < width_; ++x, out += 4) {
    std::uint64_t* sum = &sums_[std::size_t{x} * 4];
    const std::uint64_t count = std::uint64_t{columnCount_[x]} * rowsInBand_;
    const std::uint64_t alpha = sum[3];
    for (int channel = 0; channel < 3; ++channel) {
      // Dividing by the summed alpha undoes the weighting, and adding half the divisor rounds to
      // nearest. Red 200 at alpha 255 beside a transparent pixel stays 200, and the alpha becomes
      // 128.
      out[channel] = alpha == 0 ? 0 : static_cast<std::uint8_t>((sum[channel] + alpha / 2) / alpha);
    }
    out[3] = static_cast<std::uint8_t>((alpha + count / 2) / count);
    sum[0] = sum[1] = sum[2] = sum[3] = 0;
  }
  rowsInBand_ = 0;
}

std::shared_ptr<Image> RowScaler::finish() {
  return std::make_shared<Image>(static_cast<int>(width_), static_cast<int>(height_),
                                 std::move(pixels_));
}

}  // namespace platform
