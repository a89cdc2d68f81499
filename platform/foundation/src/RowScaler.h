#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Image.h"

namespace platform {

// Shrinks a picture while it is decoded, row by row: each source row is added into one row of
// sums (premultiplied by alpha, so transparent pixels lend no colour) and every finished band
// becomes one row of the result. Only the result and one row of sums are held, whatever the
// source's size. At the source's own size the rows are copied as they come.
class RowScaler {
 public:
  RowScaler(std::uint32_t sourceWidth, std::uint32_t sourceHeight, std::uint32_t width,
            std::uint32_t height);

  // Takes the memory; false when there is none.
  bool allocate() noexcept;
  // The next source row: sourceWidth RGBA pixels.
  void addRow(const std::uint8_t* rgba) noexcept;
  // The result, once every source row has been added.
  std::shared_ptr<Image> finish();

 private:
  void flush() noexcept;

  std::uint32_t sourceWidth_;
  std::uint32_t sourceHeight_;
  std::uint32_t width_;
  std::uint32_t height_;
  std::uint32_t sourceRow_ = 0;
  std::uint32_t targetRow_ = 0;
  std::uint32_t rowsInBand_ = 0;
  std::vector<std::uint32_t> targetColumn_;  // per source column
  std::vector<std::uint32_t> columnCount_;   // source columns per target column
  std::vector<std::uint64_t> sums_;          // per target column: r*a, g*a, b*a, a
  std::vector<std::uint8_t> pixels_;
};

// The size of a picture of width x height that fits within maxWidth x maxHeight, proportions
// kept, never enlarged; a bound of 0 is no bound.
struct PixelSize {
  std::uint32_t width;
  std::uint32_t height;
};
PixelSize fittedSize(std::uint32_t width, std::uint32_t height, int maxWidth, int maxHeight);

}  // namespace platform
