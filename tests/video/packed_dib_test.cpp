/*
 * Checks the sizes worked out for 24-bit BGR pictures: rows padded to four bytes, sides within
 * bounds, and byte counts too large for the header's size field reported instead of wrapped.
 */
#include "video/core/packed_dib.h"

#include <gtest/gtest.h>

#include "video/frame_source.h"

namespace stillreel {
namespace {

TEST(FrameRequest, OddWidthRowsArePaddedToFourBytes) {
  BitmapInfoHeader request = FrameSource::MakeFrameRequest(FrameRect{0, 0, 641, 480});
  EXPECT_EQ(request.biSize, 40);
  EXPECT_EQ(request.biWidth, 641);
  EXPECT_EQ(request.biHeight, 480);
  EXPECT_EQ(request.biPlanes, 1);
  EXPECT_EQ(request.biBitCount, 24);
  EXPECT_EQ(request.biCompression, 0);
  // A row is 641 x 3 = 1923 bytes, padded to 1924.
  EXPECT_EQ(request.biSizeImage, 923520);  // 1924 x 480
  EXPECT_EQ(request.biXPelsPerMeter, 0);
  EXPECT_EQ(request.biClrUsed, 0);
}

TEST(FrameRequest, TheRectangleMayStartAnywhere) {
  BitmapInfoHeader request = FrameSource::MakeFrameRequest(FrameRect{10, 20, 330, 260});
  // Width is right minus left, 330 - 10; its 960-byte rows need no padding.
  EXPECT_EQ(request.biWidth, 320);
  EXPECT_EQ(request.biHeight, 240);
  EXPECT_EQ(request.biSizeImage, 960 * 240);
}

TEST(FrameSize, BoundsHoldAndOverflowIsCaught) {
  EXPECT_TRUE(FrameSizeAllowed(16384, 16384));
  EXPECT_FALSE(FrameSizeAllowed(16385, 1));
  EXPECT_FALSE(FrameSizeAllowed(1, 16385));
  EXPECT_FALSE(FrameSizeAllowed(0, 10));
  EXPECT_FALSE(FrameSizeAllowed(-4, 10));
  EXPECT_EQ(BgrImageBytes(16384, 16384), 805306368);
  EXPECT_EQ(BgrImageBytes(30000, 30000), std::nullopt) << "2.7e9 bytes do not fit biSizeImage";
  EXPECT_EQ(BgrImageBytes(int64_t{1} << 40, 1), std::nullopt);
  // The header has no way to return nullopt, so a size that does not fit shows as 0.
  EXPECT_EQ(MakeBgrHeader(30000, 30000).biSizeImage, 0);
  // This width is 4294967295, which a 32-bit subtraction could not hold.
  EXPECT_EQ(FrameSource::MakeFrameRequest(FrameRect{INT32_MIN, 0, INT32_MAX, 2}).biSizeImage, 0);
}

}  // namespace
}  // namespace stillreel
