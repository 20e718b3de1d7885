/*
 * Checks how conversion settings are chosen from a stream's tags and size, and how a picture is
 * turned into a bottom-up bitmap. Each test walks its own table of cases and needs no video file.
 * The turning test also holds the written pixels and the separately computed size to the same
 * table row.
 */
#include "video/core/colour_setup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "video/core/display_rotation.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace stillreel {
namespace {

TEST(ColourSetup, MatrixAndRangeFollowTagsThenTheSizeRule) {
  struct Case {
    AVPixelFormat format;
    AVColorSpace space;
    AVColorRange range;
    int width, height;
    AVPixelFormat wantFormat;
    int wantMatrix;
    bool wantFull;
  };
  // The first four rows pin the size rule for untagged streams: 720x576 and 1279x576 take BT.601,
  // while one more line (577) or one more column (1280) takes BT.709. A tagged matrix wins over
  // the size, as in the 1920x1080 row. The YUVJ formats become their plain twins with full range,
  // even when the range is untagged.
  const Case cases[] = {
      {AV_PIX_FMT_YUV420P, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, 720, 576, AV_PIX_FMT_YUV420P, SWS_CS_ITU601, false},
      {AV_PIX_FMT_YUV420P, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_MPEG, 720, 577, AV_PIX_FMT_YUV420P, SWS_CS_ITU709, false},
      {AV_PIX_FMT_YUV420P, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_MPEG, 1280, 480, AV_PIX_FMT_YUV420P, SWS_CS_ITU709, false},
      {AV_PIX_FMT_YUV420P, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_MPEG, 1279, 576, AV_PIX_FMT_YUV420P, SWS_CS_ITU601, false},
      {AV_PIX_FMT_YUV420P, AVCOL_SPC_SMPTE170M, AVCOL_RANGE_MPEG, 1920, 1080, AV_PIX_FMT_YUV420P, SWS_CS_ITU601, false},
      {AV_PIX_FMT_YUV420P, AVCOL_SPC_BT709, AVCOL_RANGE_JPEG, 320, 240, AV_PIX_FMT_YUV420P, SWS_CS_ITU709, true},
      {AV_PIX_FMT_YUVJ420P, AVCOL_SPC_BT470BG, AVCOL_RANGE_UNSPECIFIED, 320, 240, AV_PIX_FMT_YUV420P, SWS_CS_ITU601, true},
      {AV_PIX_FMT_YUVJ444P, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_JPEG, 1920, 1080, AV_PIX_FMT_YUV444P, SWS_CS_ITU709, true},
      {AV_PIX_FMT_YUV420P10LE, AVCOL_SPC_BT2020_NCL, AVCOL_RANGE_MPEG, 3840, 2160, AV_PIX_FMT_YUV420P10LE, SWS_CS_BT2020, false},
  };
  for (const Case& c : cases) {
    ColourSetup setup = ChooseColourSetup(c.format, c.space, c.range, c.width, c.height);
    EXPECT_EQ(setup.format, c.wantFormat) << c.width << "x" << c.height;
    EXPECT_EQ(setup.matrix, c.wantMatrix) << c.width << "x" << c.height;
    EXPECT_EQ(setup.fullRange, c.wantFull) << c.width << "x" << c.height;
  }
}

// A 3 x 2 picture whose pixels hold their own number in every channel.
std::vector<uint8_t> NumberedPicture() {
  std::vector<uint8_t> pixels;
  for (uint8_t n = 0; n < 6; ++n) pixels.insert(pixels.end(), {n, n, n});
  return pixels;
}

TEST(DisplayRotation, QuarterTurnsLandEveryPixelWhereItIsShown) {
  // Source (top row first): 0 1 2 / 3 4 5. Wanted pictures, top row first.
  struct Case {
    int turn;
    int64_t width, height;
    std::vector<uint8_t> shown;
  };
  // Turns are clockwise: at 90 the left column, read upwards as 3 0, becomes the top row.
  const Case cases[] = {
      {0, 3, 2, {0, 1, 2, 3, 4, 5}},
      {90, 2, 3, {3, 0, 4, 1, 5, 2}},
      {180, 3, 2, {5, 4, 3, 2, 1, 0}},
      {270, 2, 3, {2, 5, 1, 4, 0, 3}},
  };
  std::vector<uint8_t> source = NumberedPicture();
  for (const Case& c : cases) {
    // Bitmap rows are padded to a multiple of 4 bytes: 3 pixels take 9 bytes and get 12, 2 pixels
    // take 6 and get 8.
    int64_t stride = (c.width * 3 + 3) & ~3;
    // The filler 0xEE matches no pixel number from 0 to 5, so a pixel left unwritten fails the
    // comparison.
    std::vector<uint8_t> bits(static_cast<size_t>(stride * c.height), 0xEE);
    // The view describes the source before turning, with rows of 9 bytes and no padding; only the
    // target stride follows the turned width.
    WriteTurnedBottomUp(BgrView{source.data(), 3, 2, 9}, c.turn, bits.data(), stride);
    // The table is top row first but the bits are bottom row first, hence the flipped row index:
    // at turn 90 the top left pixel lies at (3 - 1 - 0) * 8 = 16. One channel is compared, as all
    // three hold the same number.
    for (int64_t y = 0; y < c.height; ++y)
      for (int64_t x = 0; x < c.width; ++x)
        EXPECT_EQ(bits[(c.height - 1 - y) * stride + x * 3], c.shown[y * c.width + x])
            << "turn " << c.turn << " at " << x << "," << y;
    int64_t shownWidth = 0, shownHeight = 0;
    TurnedSize(c.turn, 3, 2, shownWidth, shownHeight);
    EXPECT_EQ(shownWidth, c.width);
    EXPECT_EQ(shownHeight, c.height);
  }
}

}  // namespace
}  // namespace stillreel
