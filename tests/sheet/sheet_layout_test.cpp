#include "sheet/sheet_layout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace stillreel {
namespace {

TEST(SheetLayoutTest, SheetSizesFollowTheFormula) {
  struct Case {
    int64_t columns, rows, width, height, sheetWidth, sheetHeight;
  } cases[] = {
      {3, 3, 160, 120, 500, 470},
      {1, 2, 80, 60, 90, 225},
      {0, 0, 160, 120, 5, 95},
      {4, 0, 10, 10, 65, 95},
      {-1, 3, 160, 120, -160, 470},  // a negative count gives a side no picture can have
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.columns << "x" << c.rows << " of " << c.width << "x" << c.height);
    const SheetSize size = SheetSizeFor(c.columns, c.rows, c.width, c.height);
    EXPECT_EQ(size.width, c.sheetWidth);
    EXPECT_EQ(size.height, c.sheetHeight);
  }
}

TEST(SheetLayoutTest, CellsAndLabelsOfAThreeByThreeGrid) {
  const int64_t xs[] = {5, 170, 335}, ys[] = {95, 220, 345};
  for (int row = 1; row <= 3; ++row)
    for (int column = 1; column <= 3; ++column)
      EXPECT_EQ(CellOrigin(column, row, 160, 120), (SheetPoint{xs[column - 1], ys[row - 1]}));

  const SheetPoint first = CellOrigin(1, 1, 160, 120), last = CellOrigin(3, 3, 160, 120);
  EXPECT_EQ(LabelFaceAt(first), (SheetPoint{7, 97}));
  EXPECT_EQ(LabelFaceAt(last), (SheetPoint{337, 347}));
}

TEST(SheetLayoutTest, HeaderLinesAdvanceByTheMeasuredHeightRoundedHalfToEven) {
  EXPECT_EQ(HeaderLineLefts(), (std::array<int, 5>{25, 35, 25, 35, 35}));
  EXPECT_EQ(HeaderLineTops(13, 11), (std::array<int, 5>{15, 28, 44, 57, 68}));
  // 15 + 12.5 = 27.5 goes to 28; 28 + 11.5 + 5 = 44.5 goes to 44; 44 + 12.5 = 56.5 to 56; 56 + 11.5 = 67.5 to 68.
  EXPECT_EQ(HeaderLineTops(12.5, 11.5), (std::array<int, 5>{15, 28, 44, 56, 68}));
}

// 32767 pixels a side and 400 megapixels in all; the grab job asks before taking any frame.
TEST(SheetLayoutTest, OnlySheetsWithinThePictureLimitsFit) {
  constexpr int64_t kMax32 = std::numeric_limits<int32_t>::max();
  struct Case {
    int64_t columns, rows, width, height;
    bool fits;
  } cases[] = {
      {3, 3, 160, 120, true},
      {0, 0, 160, 120, true},            // the header alone, 5 x 95
      {0, 0, 100000, 100000, true},      // no cells: the cell size does not matter
      {1, 2, 100000, 100000, false},     // a side past 32767
      {2000, 2000, 160, 120, false},     // far past 400 megapixels
      {198, 1, 160, 120, true},          // 32675 wide
      {199, 1, 160, 120, false},         // 32840 wide
      {190, 190, 160, 120, false},       // each side fits, 31355 x 23845 is 748 megapixels
      {-1, 3, 160, 120, false},
      {-2, -2, 160, 120, false},         // four cells, yet a negative width
      {kMax32, kMax32, kMax32, kMax32, false},  // no overflow on the way to "no"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.columns << "x" << c.rows << " of " << c.width << "x" << c.height);
    EXPECT_EQ(SheetFits(c.columns, c.rows, c.width, c.height), c.fits);
  }
}

}  // namespace
}  // namespace stillreel
