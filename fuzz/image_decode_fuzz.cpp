// Any bytes into the image decoders, at full size and scaled down while decoding as the artwork
// is: no crash, no leak, and a picture only with pixels for its whole size, a scaled one within
// its bounds. Seed corpus: the images of tests/url/fixtures/ and Melobar/resources/.
// `make fuzz` runs it (scripts/run-fuzz.sh).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/Image.h"

namespace {

void checkPixels(const platform::Image& image) {
  const auto expected =
      static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()) * 4;
  if (image.width() <= 0 || image.height() <= 0 || image.rgba().size() != expected) {
    std::abort();
  }
  // Read every byte, so a buffer shorter than it claims shows up under ASan.
  unsigned sum = 0;
  for (const std::uint8_t byte : image.rgba()) {
    sum += byte;
  }
  volatile unsigned sink = sum;
  static_cast<void>(sink);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const platform::Bytes bytes(data, data + size);
  if (const auto image = platform::Image::fromData(bytes)) {
    checkPixels(*image);
  }
  constexpr int bound = 37;  // odd, so that box sums over uneven spans are reached
  const platform::Image::Decoded scaled = platform::Image::decode(bytes, bound, bound);
  if (scaled.image) {
    checkPixels(*scaled.image);
    if (scaled.image->width() > bound || scaled.image->height() > bound || scaled.tooLarge) {
      std::abort();
    }
  }
  return 0;
}
