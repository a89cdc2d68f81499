/*
 * Produces a PNG in memory by asking a callback for the colour of one pixel at a time. One row
 * buffer is reused for the whole picture, so memory grows with the width and the compressed
 * output, not with the raw picture. libpng hands its output to a callback that appends it to the
 * result.
 */
#pragma once

#include <png.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/UrlSession.h"

// Encodes an RGBA picture row by row with libpng, so tests can make pictures far larger than
// they would want to hold: `pixel` gives the RGBA colour of each pixel.
inline platform::Bytes encodePng(
    std::uint32_t width, std::uint32_t height, bool interlaced,
    const std::function<std::uint32_t(std::uint32_t, std::uint32_t)>& pixel) {
  platform::Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t length) {
        auto* bytes = static_cast<platform::Bytes*>(png_get_io_ptr(p));
        bytes->insert(bytes->end(), data, data + length);
      },
      nullptr);
  // Level 1 favours speed over size.
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<std::uint8_t> row(std::size_t{width} * 4);
  // Adam7 takes seven passes. Full rows go in on every pass and libpng picks the pixels it needs,
  // so `pixel` is called again for the same coordinates and must give the same colour.
  const int passes = interlaced ? png_set_interlace_handling(png) : 1;
  for (int pass = 0; pass < passes; ++pass) {
    for (std::uint32_t y = 0; y < height; ++y) {
      for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint32_t rgba = pixel(x, y);
        for (int channel = 0; channel < 4; ++channel) {
          // The top byte is red: 0x11223344 is shifted by 24, 16, 8 and 0 and stored as 11 22 33
          // 44.
          row[std::size_t{x} * 4 + channel] =
              static_cast<std::uint8_t>(rgba >> (8 * (3 - channel)));
        }
      }
      png_write_row(png, row.data());
    }
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}
