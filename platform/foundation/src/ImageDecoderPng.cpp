#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>
#include <vector>

#include "ImageDecoder.h"
#include "RowScaler.h"

namespace platform {

namespace {

// libpng reads from memory through this.
struct MemoryReader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t offset;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (length > reader->size - reader->offset) {
    png_error(png, "read past the end");
  }
  std::memcpy(out, reader->data + reader->offset, length);
  reader->offset += length;
}

void onPngError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// Everything that lives across decoding is made by the caller: the function that calls setjmp
// holds no object that a longjmp could leave indeterminate, and no destructor is jumped over.
struct PngOutput {
  int maxWidth = 0;
  int maxHeight = 0;
  bool tooLarge = false;
  std::unique_ptr<RowScaler> scaler;
  std::vector<std::uint8_t> row;
  std::vector<std::uint8_t> whole;  // interlaced pictures only
  std::vector<png_bytep> rows;

  // Sizes the buffers for a picture; false when it is too large or there is no memory.
  bool prepare(std::uint32_t width, std::uint32_t height, bool interlaced) noexcept {
    const PixelSize fitted = fittedSize(width, height, maxWidth, maxHeight);
    if (!withinHeldPixels(fitted.width, fitted.height) ||
        (interlaced && !withinHeldPixels(width, height))) {
      tooLarge = true;
      return false;
    }
    try {
      scaler = std::make_unique<RowScaler>(width, height, fitted.width, fitted.height);
      const std::size_t stride = std::size_t{width} * 4;
      if (interlaced) {
        whole.resize(stride * height);
        rows.resize(height);
        for (std::uint32_t y = 0; y < height; ++y) {
          rows[y] = whole.data() + stride * y;
        }
      } else {
        row.resize(stride);
      }
    } catch (const std::bad_alloc&) {
      return false;
    }
    return scaler->allocate();
  }
};

bool decodeInto(png_structp png, png_infop info, MemoryReader* reader, PngOutput* output) {
  if (setjmp(png_jmpbuf(png)) != 0) {
    return false;
  }
  png_set_read_fn(png, reader, readFromMemory);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (!withinImageLimits(width, height)) {
    output->tooLarge = true;
    return false;
  }
  // Every colour type and depth (palette, grey, 16-bit, with or without alpha) to RGBA8.
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  // Files with gamma information are brought to sRGB, as browsers show them.
  png_set_alpha_mode(png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != std::size_t{width} * 4) {
    return false;
  }
  if (!output->prepare(width, height, passes > 1)) {
    return false;
  }
  if (passes > 1) {
    png_read_image(png, output->rows.data());
    for (png_bytep row : output->rows) {
      output->scaler->addRow(row);
    }
  } else {
    for (png_uint_32 y = 0; y < height; ++y) {
      png_read_row(png, output->row.data(), nullptr);
      output->scaler->addRow(output->row.data());
    }
  }
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

bool looksLikePng(const std::uint8_t* data, std::size_t size) {
  static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return size >= sizeof kSignature && std::memcmp(data, kSignature, sizeof kSignature) == 0;
}

Image::Decoded decodePng(const std::uint8_t* data, std::size_t size, int maxWidth, int maxHeight) {
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
  if (png == nullptr) {
    return {};
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return {};
  }
  MemoryReader reader{data, size, 0};
  PngOutput output;
  output.maxWidth = maxWidth;
  output.maxHeight = maxHeight;
  const bool decoded = decodeInto(png, info, &reader, &output);
  png_destroy_read_struct(&png, &info, nullptr);
  if (!decoded) {
    return {nullptr, output.tooLarge};
  }
  return {output.scaler->finish(), false};
}

}  // namespace platform
