// The displayed width of non-square pixels.
#include "video/core/picture_shape.h"

#include <gtest/gtest.h>

namespace stillreel {
namespace {

struct WidthCase {
  int num, den;
  int64_t coded, shown;
};

TEST(UnsqueezedWidth, ScalesTheWidthToTheNearestEvenOne) {
  const WidthCase cases[] = {
      {64, 45, 720, 1024},  // PAL 16:9
      {16, 15, 720, 768},   // PAL 4:3
      {32, 27, 720, 854},   // NTSC 16:9: 853.3
      {8, 9, 720, 640},     // NTSC 4:3
      {4, 3, 1440, 1920},   // HDV
      {3, 2, 11, 16},       // 16.5 is 8.25 pairs: 8 pairs
      {1, 1, 641, 641},     // square pixels keep even an odd width
      {2, 2, 641, 641},
      {0, 1, 641, 641},     // unknown
      {5, 0, 320, 320},     // unusable
      {-4, 3, 320, 320},
      {1000, 1, 320, 320},  // would pass the frame limit: kept as coded
      {1, 1000, 320, 320},  // would vanish
  };
  for (const WidthCase& c : cases)
    EXPECT_EQ(UnsqueezedWidth(AVRational{c.num, c.den}, c.coded), c.shown) << c.num << ":" << c.den << " " << c.coded;
}

TEST(ShownSize, UnsqueezesBeforeTheTurn) {
  int64_t width = 0, height = 0;
  ShownSize(PictureShape{90, AVRational{64, 45}}, 720, 576, width, height);
  EXPECT_EQ(width, 576);
  EXPECT_EQ(height, 1024);
  ShownSize(PictureShape{180, AVRational{64, 45}}, 720, 576, width, height);
  EXPECT_EQ(width, 1024);
  EXPECT_EQ(height, 576);
  ShownSize(PictureShape{}, 641, 480, width, height);
  EXPECT_EQ(width, 641);
  EXPECT_EQ(height, 480);
}

}  // namespace
}  // namespace stillreel
