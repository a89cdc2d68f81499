// Decoding time of a typical cover: 600 x 600 pixels, as PNG and as JPEG (quality 90), at
// full size and scaled while decoding to 260 x 260 (the panel's artwork at 1x).
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>
// clang-format off
#include <jpeglib.h>
// clang-format on

#include "platform/Image.h"

namespace {

constexpr int kSide = 600;

// Smooth gradients with a little deterministic grain: compresses about as well as a photo.
std::vector<std::uint8_t> coverPixels(int channels) {
  // The size is widened before multiplying, so the product is formed in std::size_t rather than
  // int.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kSide) * kSide * channels);
  std::uint32_t noise = 12345;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      // Unsigned arithmetic wraps modulo 2^32, and the fixed seed makes every call with the same
      // channel count return the same pixels.
      noise = noise * 1103515245u + 12345u;
      // Bits 16 to 19 give 0 to 15, so the grain runs from -8 to 7; the lowest bits of such a
      // generator repeat too soon to serve as noise.
      const int grain = static_cast<int>((noise >> 16) & 15u) - 8;
      const int base[3] = {x * 255 / kSide, y * 255 / kSide, (x + y) * 255 / (2 * kSide)};
      for (int c = 0; c < channels; ++c) {
        // The gradients reach 0 to 254, so grain can leave the byte range: 254 + 7 = 261 is
        // clamped to 255, and 0 - 8 to 0, where a bare cast would wrap to 248. A fourth channel is
        // opaque alpha.
        const int value = c < 3 ? base[c] + grain : 255;
        pixels[(static_cast<std::size_t>(y) * kSide + x) * channels + c] =
            static_cast<std::uint8_t>(value < 0     ? 0
                                      : value > 255 ? 255
                                                    : value);
      }
    }
  }
  return pixels;
}

platform::Bytes encodePng() {
  const std::vector<std::uint8_t> pixels = coverPixels(4);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kSide;
  image.height = kSide;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With no buffer, libpng only reports the size needed; the second call does the writing. A row
  // stride of 0 means tightly packed rows.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr)) {
    throw std::runtime_error(image.message);
  }
  platform::Bytes bytes(size);
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr)) {
    throw std::runtime_error(image.message);
  }
  bytes.resize(size);
  return bytes;
}

platform::Bytes encodeJpeg() {
  std::vector<std::uint8_t> pixels = coverPixels(3);
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);  // default handler: exits on error, fine for a benchmark
  jpeg_create_compress(&info);
  // Null and 0 make libjpeg allocate the output itself. Both variables are final only after
  // jpeg_finish_compress, and the buffer is the caller's to free.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = kSide;
  info.image_height = kSide;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // jpeg_write_scanlines advances next_scanline, which ends the loop; row 2 starts at byte 2 *
    // 600 * 3 = 3600.
    JSAMPROW row = &pixels[static_cast<std::size_t>(info.next_scanline) * kSide * 3];
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  platform::Bytes bytes(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return bytes;
}

void decode(benchmark::State& state, const platform::Bytes& bytes, int fit = 0) {
  for (auto _ : state) {
    auto image = platform::Image::decode(bytes, fit, fit).image;
    if (!image) {
      // SkipWithError doesn't leave the loop by itself, hence the break.
      state.SkipWithError("not decoded");
      break;
    }
    benchmark::DoNotOptimize(image);
  }
  state.counters["input_bytes"] = static_cast<double>(bytes.size());
  // Counts the source's 600 * 600 * 4 = 1,440,000 bytes per iteration even when scaling, so that
  // rates compare across sizes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSide * kSide * 4);
}

void BM_DecodePng600(benchmark::State& state) {
  // Static, because the library may call this function several times while settling the iteration
  // count; encoding happens once, outside the timed loop.
  static const platform::Bytes bytes = encodePng();
  decode(state, bytes);
}

void BM_DecodeJpeg600(benchmark::State& state) {
  static const platform::Bytes bytes = encodeJpeg();
  decode(state, bytes);
}

void BM_DecodePng600To260(benchmark::State& state) {
  static const platform::Bytes bytes = encodePng();
  decode(state, bytes, 260);
}

void BM_DecodeJpeg600To260(benchmark::State& state) {
  static const platform::Bytes bytes = encodeJpeg();
  decode(state, bytes, 260);
}

BENCHMARK(BM_DecodePng600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePng600To260)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJpeg600To260)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJpeg600)->Unit(benchmark::kMillisecond);

}  // namespace
