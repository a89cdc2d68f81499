// jpeglib.h needs size_t and FILE declared before it, and jerror.h needs jpeglib.h.
#include <cstddef>
#include <cstdio>
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <csetjmp>
#include <memory>
#include <new>

#include "ImageDecoder.h"
#include "RowScaler.h"

namespace platform {

namespace {

// Real pictures have a dozen scans at most; thousands of tiny ones only burn time.
constexpr int kMaxScans = 100;
// libjpeg's own working memory (whole-image coefficients for progressive files): enough for
// a progressive 4000 x 4000 picture, and well inside what the program may take for one cover.
constexpr long kMaxDecoderMemory = 96L * 1024L * 1024L;

struct JpegErrorManager {
  jpeg_error_mgr base;  // first, so libjpeg's pointer to it is a pointer to the whole
  std::jmp_buf jump;
};

// Everything libjpeg touches, kept in the caller's frame: the function that calls setjmp then
// holds no object that a longjmp could leave indeterminate, and no destructor is jumped over.
struct JpegDecoder {
  jpeg_decompress_struct info;
  JpegErrorManager errors;
  jpeg_progress_mgr progress;
};

// The output, also outside the setjmp frame; allocation failure is an answer, not a throw.
struct JpegOutput {
  int maxWidth = 0;
  int maxHeight = 0;
  bool tooLarge = false;
  std::unique_ptr<RowScaler> scaler;

  bool prepare(JDIMENSION width, JDIMENSION height, PixelSize fitted) noexcept {
    if (!withinHeldPixels(fitted.width, fitted.height)) {
      tooLarge = true;
      return false;
    }
    try {
      scaler = std::make_unique<RowScaler>(width, height, fitted.width, fitted.height);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return scaler->allocate();
  }
};

// libjpeg decodes at M/8 of the size for M from 1 to 8 at a fraction of the work: the
// smallest that is still no smaller than the size wanted, the rest is left to the scaler.
unsigned scaleEighths(const jpeg_decompress_struct& info, PixelSize wanted) {
  for (unsigned eighths = 1; eighths < 8; ++eighths) {
    const auto scaled = [eighths](JDIMENSION side) { return (side * eighths + 7) / 8; };
    if (scaled(info.image_width) >= wanted.width && scaled(info.image_height) >= wanted.height) {
      return eighths;
    }
  }
  return 8;
}

[[noreturn]] void failDecoding(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

void onMessage(j_common_ptr info, int level) {
  // libjpeg only warns about a truncated file and pads the missing rows with grey; a
  // half-grey cover is no picture, so it fails here. Other warnings are tolerated, as
  // viewers do, and nothing is printed.
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) {
    failDecoding(info);
  }
}

void onProgress(j_common_ptr info) {
  if (info->is_decompressor &&
      reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans) {
    failDecoding(info);
  }
}

// Adobe's CMYK JPEGs store the inks inverted (255 = no ink); others store them plainly.
void cmykToRgba(const JSAMPLE* cmyk, std::uint8_t* rgba, JDIMENSION width, bool inverted) {
  for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, rgba += 4) {
    const unsigned k = inverted ? cmyk[3] : 255u - cmyk[3];
    for (int channel = 0; channel < 3; ++channel) {
      const unsigned ink = inverted ? cmyk[channel] : 255u - cmyk[channel];
      rgba[channel] = static_cast<std::uint8_t>((ink * k + 127u) / 255u);
    }
    rgba[3] = 255;
  }
}

bool decodeInto(JpegDecoder* decoder, const std::uint8_t* data, std::size_t size,
                JpegOutput* output) {
  j_decompress_ptr info = &decoder->info;
  info->err = jpeg_std_error(&decoder->errors.base);
  decoder->errors.base.error_exit = failDecoding;
  decoder->errors.base.emit_message = onMessage;
  if (setjmp(decoder->errors.jump) != 0) {
    jpeg_destroy_decompress(info);
    return false;
  }
  jpeg_create_decompress(info);
  info->mem->max_memory_to_use = kMaxDecoderMemory;
  decoder->progress.progress_monitor = onProgress;
  info->progress = &decoder->progress;
  jpeg_mem_src(info, data, static_cast<unsigned long>(size));
  jpeg_read_header(info, TRUE);
  if (!withinImageLimits(info->image_width, info->image_height)) {
    output->tooLarge = true;
    jpeg_destroy_decompress(info);
    return false;
  }
  const bool isCmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
  info->out_color_space = isCmyk ? JCS_CMYK : JCS_EXT_RGBA;
  const PixelSize wanted =
      fittedSize(info->image_width, info->image_height, output->maxWidth, output->maxHeight);
  info->scale_num = scaleEighths(*info, wanted);
  info->scale_denom = 8;
  jpeg_start_decompress(info);
  const PixelSize fitted =
      fittedSize(info->output_width, info->output_height, static_cast<int>(wanted.width),
                 static_cast<int>(wanted.height));
  if (!output->prepare(info->output_width, info->output_height, fitted)) {
    jpeg_destroy_decompress(info);
    return false;
  }
  // One row at a time, from libjpeg's pool, which frees it with the decompressor.
  const JDIMENSION stride = info->output_width * 4;
  JSAMPARRAY rows = (*info->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE,
                                               stride, isCmyk ? 2 : 1);
  while (info->output_scanline < info->output_height) {
    JSAMPROW row = rows[0];
    if (jpeg_read_scanlines(info, &row, 1) != 1) {
      jpeg_destroy_decompress(info);
      return false;
    }
    if (isCmyk) {
      cmykToRgba(row, rows[1], info->output_width, info->saw_Adobe_marker != FALSE);
      row = rows[1];
    }
    output->scaler->addRow(row);
  }
  jpeg_finish_decompress(info);
  jpeg_destroy_decompress(info);
  return true;
}

}  // namespace

bool looksLikeJpeg(const std::uint8_t* data, std::size_t size) {
  return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

Image::Decoded decodeJpeg(const std::uint8_t* data, std::size_t size, int maxWidth, int maxHeight) {
  JpegDecoder decoder{};
  JpegOutput output;
  output.maxWidth = maxWidth;
  output.maxHeight = maxHeight;
  if (!decodeInto(&decoder, data, size, &output)) {
    return {nullptr, output.tooLarge};
  }
  return {output.scaler->finish(), false};
}

}  // namespace platform
