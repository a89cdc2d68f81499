// Pictures scaled down while they are decoded: the size and the colours of the result, the
// memory a huge picture takes, and the limits past which a picture is too large.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "Fixtures.h"
#include "PngWriter.h"
#include "platform/Image.h"

using platform::Bytes;
using platform::Image;

namespace {

// Four quadrants: red, green / blue, half-transparent white.
std::uint32_t quadrants(std::uint32_t x, std::uint32_t y, std::uint32_t width,
                        std::uint32_t height) {
  const bool right = x >= width / 2;
  const bool bottom = y >= height / 2;
  if (!bottom) {
    return right ? 0x00FF00FFu : 0xFF0000FFu;
  }
  return right ? 0xFFFFFF80u : 0x0000FFFFu;
}

std::uint32_t pixelAt(const Image& image, int x, int y) {
  const std::size_t at = (static_cast<std::size_t>(y) * image.width() + x) * 4;
  std::uint32_t rgba = 0;
  for (int channel = 0; channel < 4; ++channel) {
    rgba = (rgba << 8) | image.rgba()[at + channel];
  }
  return rgba;
}

// The process's peak resident size in KiB, since the last reset.
long peakResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) {
      return std::stol(line.substr(6));
    }
  }
  return -1;
}

bool resetPeakResident() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  return static_cast<bool>(clear.flush());
}

struct ScaledCase {
  const char* name;
  std::uint32_t width, height;
  bool interlaced;
  int maxWidth, maxHeight;
  int expectedWidth, expectedHeight;
};

class ScaledDecodeTest : public ::testing::TestWithParam<ScaledCase> {};

TEST_P(ScaledDecodeTest, FitsTheBoundsKeepingProportionsAndColours) {
  const ScaledCase& row = GetParam();
  const Bytes png = encodePng(row.width, row.height, row.interlaced, [&](auto x, auto y) {
    return quadrants(x, y, row.width, row.height);
  });
  const Image::Decoded decoded = Image::decode(png, row.maxWidth, row.maxHeight);
  ASSERT_TRUE(decoded.image);
  EXPECT_FALSE(decoded.tooLarge);
  const Image& image = *decoded.image;
  ASSERT_EQ(image.width(), row.expectedWidth);
  ASSERT_EQ(image.height(), row.expectedHeight);
  const int w = image.width();
  const int h = image.height();
  // Away from the seams every pixel is one quadrant's colour, unblended.
  EXPECT_EQ(pixelAt(image, w / 4, h / 4), 0xFF0000FFu);
  EXPECT_EQ(pixelAt(image, 3 * w / 4, h / 4), 0x00FF00FFu);
  EXPECT_EQ(pixelAt(image, w / 4, 3 * h / 4), 0x0000FFFFu);
  EXPECT_EQ(pixelAt(image, 3 * w / 4, 3 * h / 4), 0xFFFFFF80u);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ScaledDecodeTest,
    ::testing::Values(ScaledCase{"SquareToTheBox", 1000, 1000, false, 520, 520, 520, 520},
                      ScaledCase{"WideKeepsItsProportions", 1600, 400, false, 520, 520, 520, 130},
                      ScaledCase{"TallKeepsItsProportions", 300, 1200, false, 520, 520, 130, 520},
                      ScaledCase{"SmallIsNeverEnlarged", 64, 32, false, 520, 520, 64, 32},
                      ScaledCase{"NoBoundIsFullSize", 300, 200, false, 0, 0, 300, 200},
                      ScaledCase{"Interlaced", 800, 800, true, 400, 400, 400, 400}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST(ScaledDecodeTest, ABlendedBandAveragesByCoverageNotByTransparentColour) {
  // Columns alternate opaque red and transparent green: halved, red at half coverage.
  const Bytes png = encodePng(4, 2, false, [](std::uint32_t x, std::uint32_t) {
    return x % 2 == 0 ? 0xFF0000FFu : 0x00FF0000u;
  });
  const auto decoded = Image::decode(png, 2, 1);
  ASSERT_TRUE(decoded.image);
  ASSERT_EQ(decoded.image->width(), 2);
  EXPECT_EQ(pixelAt(*decoded.image, 0, 0), 0xFF000080u);
}

TEST(ScaledDecodeTest, AHugePngShownSmallTakesLittleMemory) {
  constexpr std::uint32_t side = 8192;
  const Bytes png = encodePng(side, side, false, [](std::uint32_t x, std::uint32_t y) {
    return quadrants(x, y, side, side);
  });
  ASSERT_TRUE(resetPeakResident());
  const long before = peakResidentKiB();
  const auto decoded = Image::decode(png, 520, 520);
  const long growth = peakResidentKiB() - before;
  ASSERT_TRUE(decoded.image);
  EXPECT_EQ(decoded.image->width(), 520);
  EXPECT_EQ(pixelAt(*decoded.image, 130, 390), 0x0000FFFFu);
  // At full size it would take 256 MiB; scaled while decoding, the result and a row.
  EXPECT_LT(growth, 16 * 1024) << "peak grew by " << growth << " KiB";

  // At full size it is more than a decoder holds: too large, not undecodable.
  const auto whole = Image::decode(png, 0, 0);
  EXPECT_FALSE(whole.image);
  EXPECT_TRUE(whole.tooLarge);
}

struct LimitCase {
  const char* name;
  Bytes (*input)();
  bool tooLarge;
};

const LimitCase kLimitCases[] = {
    // An interlaced picture is held whole before it is scaled: 8192 x 4096 is over the limit.
    {"InterlacedOverTheHeldPixels",
     [] { return encodePng(8192, 4096, true, [](auto, auto) { return 0xFFFFFFFFu; }); }, true},
    {"PngOverTheSideLimit", [] { return readFixture("too-wide.png"); }, true},
    {"JpegOverTheSideLimit", [] { return readFixture("too-wide.jpg"); }, true},
    {"Text", [] { return Bytes{'<', 'h', 't', 'm', 'l', '>'}; }, false},
};

class DecodeLimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(DecodeLimitTest, GivesNoneAndSaysWhetherThePictureWasTooLarge) {
  const auto decoded = Image::decode(GetParam().input(), 520, 520);
  EXPECT_FALSE(decoded.image);
  EXPECT_EQ(decoded.tooLarge, GetParam().tooLarge);
}

INSTANTIATE_TEST_SUITE_P(Inputs, DecodeLimitTest, ::testing::ValuesIn(kLimitCases),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST(ScaledDecodeTest, AJpegIsDecodedAtAReducedScaleAndFitted) {
  // 64 x 64, red at the top, blue at the bottom: at 16 x 16 the ends keep their colours.
  const auto decoded = Image::decode(readFixture("gradient.jpg"), 16, 16);
  ASSERT_TRUE(decoded.image);
  EXPECT_EQ(decoded.image->width(), 16);
  EXPECT_EQ(decoded.image->height(), 16);
  const std::uint32_t top = pixelAt(*decoded.image, 8, 0);
  const std::uint32_t bottom = pixelAt(*decoded.image, 8, 15);
  EXPECT_GT(top >> 24, 0xD0u) << std::hex << top;
  EXPECT_GT((bottom >> 8) & 0xFFu, 0xD0u) << std::hex << bottom;
}

}  // namespace
