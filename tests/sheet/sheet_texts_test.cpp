#include "sheet/sheet_texts.h"

#include <gtest/gtest.h>

#include <limits>

#include "version.h"

namespace stillreel {
namespace {

TEST(SheetTextsTest, FramesBecomeMillisecondsRoundedHalfToEven) {
  EXPECT_EQ(FramesToMilliseconds(1500, 25), 60000);
  EXPECT_EQ(FramesToMilliseconds(1, 16), 62);   // 62.5
  EXPECT_EQ(FramesToMilliseconds(3, 16), 188);  // 187.5
  EXPECT_EQ(FramesToMilliseconds(100, 0), std::nullopt);
  EXPECT_EQ(FramesToMilliseconds(std::numeric_limits<int32_t>::max(), 1), std::nullopt);  // past 32 bits
}

TEST(SheetTextsTest, TimesOfTheResolutionLineAndTheLabels) {
  EXPECT_EQ(ResolutionLine(1920, 1080, 1500, 25), "Resolution: 1920x1080 - Duration: 00:01:00");
  EXPECT_EQ(CellLabel(750, 25), "00:00:30");
  EXPECT_EQ(CellLabel(24, 25), "00:00:00");  // 960 ms: seconds are cut, not rounded
  EXPECT_EQ(ResolutionLine(1920, 1080, 1500, 0), std::nullopt);
  EXPECT_EQ(CellLabel(750, 0), std::nullopt);
}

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
