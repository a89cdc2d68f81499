#include <png.h>

#include <cstring>
#include <new>

#include "ImageDecoder.h"

namespace platform {

bool looksLikePng(const std::uint8_t* data, std::size_t size) {
  static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return size >= sizeof kSignature && std::memcmp(data, kSignature, sizeof kSignature) == 0;
}

// libpng's simplified interface turns every colour type and depth (palette, grey, 16-bit,
// with or without alpha) into RGBA8 and keeps its setjmp error handling inside libpng, so no
// C++ frame is ever jumped over.
std::shared_ptr<Image> decodePng(const std::uint8_t* data, std::size_t size) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, data, size) == 0) {
    png_image_free(&image);
    return nullptr;
  }
  if (!withinImageLimits(image.width, image.height)) {
    png_image_free(&image);
    return nullptr;
  }
  image.format = PNG_FORMAT_RGBA;
  // 16-bit files without gamma information are sRGB, as browsers read them, not linear light.
  image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  std::vector<std::uint8_t> pixels;
  try {
    pixels.resize(PNG_IMAGE_SIZE(image));
  } catch (const std::bad_alloc&) {
    png_image_free(&image);
    return nullptr;
  }
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
    png_image_free(&image);  // harmless when finishing has freed it already
    return nullptr;
  }
  return std::make_shared<Image>(static_cast<int>(image.width), static_cast<int>(image.height),
                                 std::move(pixels));
}

}  // namespace platform
