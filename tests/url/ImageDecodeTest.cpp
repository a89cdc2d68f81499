/*
 * Feeds whole, altered, cut and meaningless picture bytes to the decoder and checks that it gives
 * either the expected RGBA pixels or no image. The inputs start from small fixtures; helpers cut
 * them short or rewrite the size in their headers, so that a file a few bytes long claims a huge
 * picture. A table pairs each input with its expected size and a few sample pixels, and one
 * parameterised test runs the rows. A last test builds images directly from buffers that don't
 * match their size.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "Fixtures.h"
#include "platform/Image.h"

using platform::Bytes;
using platform::Image;

namespace {

struct Pixel {
  int x;
  int y;
  std::uint32_t rgba;  // 0xRRGGBBAA
};

// With width 0 the test stops after checking that no image came back, so height, pixels and
// tolerance are then not looked at.
struct DecodeCase {
  const char* name;
  Bytes (*input)();
  int width;  // 0: no image expected
  int height;
  std::vector<Pixel> pixels = {};
  int tolerance = 0;  // per channel, for lossy codecs
};

Bytes truncated(Bytes bytes, std::size_t keep) {
  bytes.resize(keep);
  return bytes;
}

// The fixed seed gives the same bytes on every run, so a failure can be repeated.
Bytes randomBytes() {
  std::mt19937 generator(20240601);
  Bytes bytes(4096);
  for (auto& byte : bytes) {
    byte = static_cast<std::uint8_t>(generator());
  }
  return bytes;
}

// The bitwise CRC-32 that PNG chunks use, lowest bit first. `0u - (crc & 1u)` is all ones when the
// low bit is set and zero otherwise, so the polynomial is mixed in without a branch.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
  }
  return ~crc;
}

// Overwrites `length` bytes in place, highest first; the caller makes sure they exist. 20000 is
// 0x4E20, so with length 4 the bytes become 00 00 4E 20.
void putBigEndian(Bytes& bytes, std::size_t at, std::uint32_t value, int length) {
  for (int i = 0; i < length; ++i) {
    bytes[at + static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(value >> (8 * (length - 1 - i)));
  }
}

// A real PNG whose header (with a correct checksum) claims 20000 x 20000 pixels.
Bytes pngClaimingHugeSize() {
  Bytes bytes = readFixture("rgba.png");
  constexpr std::size_t kIhdrType = 12;  // after the signature and the chunk length
  // The four type bytes are followed by the width at offset 16 and the height at offset 20.
  putBigEndian(bytes, kIhdrType + 4, 20000, 4);
  putBigEndian(bytes, kIhdrType + 8, 20000, 4);
  // The checksum covers the type and the 13 data bytes, 17 in all, and is stored right after them
  // at offset 29. It must be computed after both sizes are written, or the decoder could refuse
  // the file for its checksum instead of its size.
  putBigEndian(bytes, kIhdrType + 17, crc32(&bytes[kIhdrType], 17), 4);
  return bytes;
}

// A real JPEG whose frame header claims 60000 x 60000 pixels.
Bytes jpegClaimingHugeSize() {
  Bytes bytes = readFixture("rgb.jpg");
  // After the two marker bytes come a two-byte length and one precision byte, so the height is at
  // i + 5 and the width at i + 7. The bound i + 8 keeps the last byte written inside the buffer.
  for (std::size_t i = 0; i + 8 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
      putBigEndian(bytes, i + 5, 60000, 2);
      putBigEndian(bytes, i + 7, 60000, 2);
      break;
    }
  }
  return bytes;
}

// Test names show the row's name, not its bytes.
void PrintTo(const DecodeCase& row, std::ostream* out) {
  *out << row.name;
}

// Inputs are functions, so a fixture is read while its own row runs; a missing file then fails
// that row instead of throwing while the table is being initialised.
const DecodeCase kDecodeCases[] = {
    {"RgbaPng",
     [] { return readFixture("rgba.png"); },
     3,
     2,
     {{0, 0, 0xFF0000FF},
      {1, 0, 0x00FF00FF},
      {2, 0, 0x0000FFFF},
      {0, 1, 0xFFFFFF80},
      {1, 1, 0x00000000},
      {2, 1, 0x808080FF}}},
    {"PalettePngWithTransparency",
     [] { return readFixture("palette.png"); },
     3,
     2,
     {{0, 0, 0xFF0000FF}, {0, 1, 0xFFFFFFFF}, {1, 1, 0x00000000}, {2, 1, 0x808080FF}}},
    {"GreyPng",
     [] { return readFixture("grey.png"); },
     3,
     2,
     {{0, 0, 0x000000FF}, {1, 0, 0x404040FF}, {1, 1, 0xFFFFFFFF}, {2, 1, 0x202020FF}}},
    {"GreyAlpha16BitPng",
     [] { return readFixture("grey-alpha-16.png"); },
     3,
     2,
     {{1, 0, 0x404040FF}, {0, 1, 0xC0C0C080}, {2, 1, 0x202020FF}},
     1},
    {"Jpeg", [] { return readFixture("rgb.jpg"); }, 16, 8, {{8, 4, 0xFF8000FF}}, 6},
    {"ProgressiveJpeg",
     [] { return readFixture("progressive.jpg"); },
     16,
     8,
     {{8, 4, 0xFF8000FF}},
     6},
    {"GreyJpeg", [] { return readFixture("grey.jpg"); }, 16, 8, {{8, 4, 0x808080FF}}, 3},
    {"AdobeCmykJpeg", [] { return readFixture("cmyk.jpg"); }, 16, 8, {{8, 4, 0x0080FFFF}}, 8},
    {"PngOverTheSideLimit", [] { return readFixture("too-wide.png"); }, 0, 0},
    {"JpegOverTheSideLimit", [] { return readFixture("too-wide.jpg"); }, 0, 0},
    {"PngClaimingHugeSize", pngClaimingHugeSize, 0, 0},
    {"JpegClaimingHugeSize", jpegClaimingHugeSize, 0, 0},
    {"TruncatedPng", [] { return truncated(readFixture("rgba.png"), 60); }, 0, 0},
    {"PngSignatureOnly", [] { return truncated(readFixture("rgba.png"), 8); }, 0, 0},
    {"JpegCutInItsHeader", [] { return truncated(readFixture("rgb.jpg"), 200); }, 0, 0},
    {"WholeGradientJpeg",
     [] { return readFixture("gradient.jpg"); },
     64,
     64,
     {{32, 0, 0xFF0000FF}, {32, 63, 0x0000FFFF}},
     12},
    // libjpeg itself only warns here and pads the missing rows with grey.
    {"JpegCutInItsScan", [] { return truncated(readFixture("gradient.jpg"), 420); }, 0, 0},
    {"JpegMarkerOnly", [] { return truncated(readFixture("rgb.jpg"), 3); }, 0, 0},
    {"RandomBytes", randomBytes, 0, 0},
    {"Text", [] { return Bytes{'<', 'h', 't', 'm', 'l', '>'}; }, 0, 0},
    {"Empty", [] { return Bytes{}; }, 0, 0},
};

class ImageDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(ImageDecodeTest, DecodesToRgbaOrGivesNone) {
  const DecodeCase& row = GetParam();
  const auto image = Image::fromData(row.input());
  if (row.width == 0) {
    EXPECT_FALSE(image);
    return;
  }
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width(), row.width);
  EXPECT_EQ(image->height(), row.height);
  EXPECT_EQ(image->scale(), 1.0);
  ASSERT_EQ(image->rgba().size(), static_cast<std::size_t>(row.width * row.height * 4));
  for (const Pixel& pixel : row.pixels) {
    // Rows are packed without padding: in a picture 3 wide, pixel (1, 1) starts at byte (1 * 3 +
    // 1) * 4 = 16. Channel 0 is red, taken from the top byte of the expected value.
    const std::size_t at = (static_cast<std::size_t>(pixel.y) * row.width + pixel.x) * 4;
    for (int channel = 0; channel < 4; ++channel) {
      const int expected = static_cast<int>((pixel.rgba >> (8 * (3 - channel))) & 0xFFu);
      EXPECT_NEAR(image->rgba()[at + channel], expected, row.tolerance)
          << "pixel " << pixel.x << "," << pixel.y << " channel " << channel;
    }
  }
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Inputs, ImageDecodeTest, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST(ImageTest, PixelsAreFittedToTheSize) {
  // Readers index rgba() by width and height; a mismatched buffer must not let them overrun.
  const Image short_(2, 2, std::vector<std::uint8_t>(3, 0xFF));
  // 2 x 2 pixels of 4 bytes need 16, though only 3 were given.
  EXPECT_EQ(short_.rgba().size(), 16u);
  const Image negative(-1, 5, std::vector<std::uint8_t>(8, 0xFF));
  EXPECT_EQ(negative.width(), 0);
  EXPECT_EQ(negative.height(), 0);
  EXPECT_TRUE(negative.rgba().empty());
}

}  // namespace
