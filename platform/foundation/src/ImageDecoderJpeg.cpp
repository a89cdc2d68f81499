// jpeglib.h needs size_t and FILE declared before it, and jerror.h needs jpeglib.h.
#include <cstddef>
#include <cstdio>
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <csetjmp>
#include <new>
#include <vector>

#include "ImageDecoder.h"

namespace platform {

namespace {

// Real pictures have a dozen scans at most; thousands of tiny ones only burn time.
constexpr int kMaxScans = 100;
// libjpeg's own working memory (whole-image coefficients for progressive files).
constexpr long kMaxDecoderMemory = 256L * 1024L * 1024L;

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
class PixelBuffer {
 public:
  std::uint8_t* allocate(JDIMENSION width, JDIMENSION height) noexcept {
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
    try {
      pixels_.resize(static_cast<std::size_t>(width) * height * 4);
      return pixels_.data();
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  std::shared_ptr<Image> toImage() {
    return std::make_shared<Image>(width_, height_, std::move(pixels_));
  }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> pixels_;
};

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
                PixelBuffer* output) {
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
    jpeg_destroy_decompress(info);
    return false;
  }
  const bool isCmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
  info->out_color_space = isCmyk ? JCS_CMYK : JCS_EXT_RGBA;
  jpeg_start_decompress(info);

  const std::size_t stride = static_cast<std::size_t>(info->output_width) * 4;
  std::uint8_t* const pixels = output->allocate(info->output_width, info->output_height);
  if (pixels == nullptr) {
    jpeg_destroy_decompress(info);
    return false;
  }
  // libjpeg's pool frees the CMYK row with the decompressor.
  JSAMPARRAY cmykRow =
      isCmyk ? (*info->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE,
                                          static_cast<JDIMENSION>(stride), 1)
             : nullptr;
  while (info->output_scanline < info->output_height) {
    std::uint8_t* const target = pixels + stride * info->output_scanline;
    JSAMPROW row = isCmyk ? cmykRow[0] : target;
    if (jpeg_read_scanlines(info, &row, 1) != 1) {
      jpeg_destroy_decompress(info);
      return false;
    }
    if (isCmyk) {
      cmykToRgba(row, target, info->output_width, info->saw_Adobe_marker != FALSE);
    }
  }
  jpeg_finish_decompress(info);
  jpeg_destroy_decompress(info);
  return true;
}

}  // namespace

bool looksLikeJpeg(const std::uint8_t* data, std::size_t size) {
  return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

std::shared_ptr<Image> decodeJpeg(const std::uint8_t* data, std::size_t size) {
  JpegDecoder decoder{};
  PixelBuffer output;
  if (!decodeInto(&decoder, data, size, &output)) {
    return nullptr;
  }
  return output.toImage();
}

}  // namespace platform
