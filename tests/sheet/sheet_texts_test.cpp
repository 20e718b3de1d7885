/*
 * Checks the texts drawn on a sheet and the time arithmetic behind them, by exact comparison.
 * Stream times become whole milliseconds first, and the header's duration and the cell labels are
 * then written from milliseconds. Both steps cut rather than round, so a label does not run ahead
 * of its frame. Where no time can be had the result is empty, not a zero.
 */
#include "sheet/sheet_texts.h"

#include <gtest/gtest.h>


#include "version.h"

namespace stillreel {
namespace {

// Milliseconds are ticks * 1000 * num / den: 90 * 1000 * 1001 / 30000 = 3003. 2147484 s would be
// 2147484000 ms, just over the 32-bit maximum of 2147483647, and a zero denominator gives no time.
TEST(SheetTextsTest, TimesBecomeMillisecondsCutNotRounded) {
  const struct {
    StreamTime time;
    std::optional<int32_t> milliseconds;
  } cases[] = {
      {{90, 1001, 30000}, 3003},        // frame 90 at 30000/1001 fps
      {{1999999, 1, 1000000}, 1999},    // 1.999999 s is cut to 1999 ms
      {{2, 1, 1}, 2000},
      {{25, 2, 25}, 2000},              // 12.5 fps, frame 25
      {{3, 5, 2}, 7500},                // 2/5 fps, frame 3
      {{0, 1, 12800}, 0},
      {{-1, 1, 1000}, std::nullopt},    // before the first frame
      {{2147484, 1, 1}, std::nullopt},     // past 32 bits of milliseconds
      {{5, 1, 0}, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MillisecondsOf(c.time), c.milliseconds) << c.time.ticks << "x" << c.time.timeBaseNum << "/" << c.time.timeBaseDen;
}

// Nine cells cut the duration into ten steps: 9999 / 10 is 999.9 ms, under a second, while 10000 /
// 10 is exactly 1000 and needs no thousandths.
TEST(SheetTextsTest, ThousandthsOnlyWhenCellsLieLessThanASecondApart) {
  EXPECT_TRUE(LabelsNeedThousandths(3000, 9));    // a 3-second clip: 0.3 s apart
  EXPECT_TRUE(LabelsNeedThousandths(9999, 9));
  EXPECT_FALSE(LabelsNeedThousandths(10000, 9));  // exactly a second apart
  EXPECT_FALSE(LabelsNeedThousandths(600000, 9));
  EXPECT_FALSE(LabelsNeedThousandths(500, 0)) << "no cells, no labels";
}

// An unknown duration drops the whole resolution line, not just its second half.
TEST(SheetTextsTest, TimesOfTheResolutionLineAndTheLabels) {
  EXPECT_EQ(ResolutionLine(1920, 1080, 60000), "Resolution: 1920x1080 - Duration: 00:01:00");
  EXPECT_EQ(ResolutionLine(1920, 1080, 599999), "Resolution: 1920x1080 - Duration: 00:09:59");
  EXPECT_EQ(ResolutionLine(1920, 1080, std::nullopt), std::nullopt);
  EXPECT_EQ(CellLabel(30000, false), "00:00:30");
  EXPECT_EQ(CellLabel(1999, false), "00:00:01");  // seconds are cut, not rounded
  EXPECT_EQ(CellLabel(2000, false), "00:00:02");
  EXPECT_EQ(CellLabel(3003, true), "00:00:03,003");
  EXPECT_EQ(CellLabel(300, true), "00:00:00,300");
}

// The version and the year are spelled out here, so a change to either must be made in these
// expectations too.
TEST(SheetTextsTest, HeaderLineTexts) {
  EXPECT_EQ(FileNameLine("/home/ann/Videos/talk.mkv"), "File Name: talk.mkv");
  EXPECT_EQ(FileNameLine("talk.mkv"), "File Name: talk.mkv");
  EXPECT_EQ(FileNameLine("/home/ann/Vidéos/été 2024.mkv"), "File Name: été 2024.mkv");
  EXPECT_EQ(ProductLineText(), "Stillreel v1.10");
  EXPECT_EQ(CopyrightLine(), "Copyright (C) 2026 The Stillreel developers");
  EXPECT_EQ(HomePageLine(), std::string("Home page: ") + kHomePageAddress);
}

}  // namespace
}  // namespace stillreel
