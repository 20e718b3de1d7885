/*
 * Checks the building blocks of a grab job by direct calls, without starting the program. Grid and
 * cell sizes pass as pairs from the text split to the size limits. A refusal or failure comes back
 * as a value rather than an exception, and MessageText turns it into the wording compared here.
 * For the refusal checks a true result means refused, while a Status is false when it failed. The
 * output checks alone need real files, which they make in a scratch folder.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "sheet/grab_limits.h"
#include "sheet/grab_picture.h"
#include "sheet/grid_positions.h"
#include "picture/output_check.h"
#include "sheet/size_text.h"
#include "support/scratch.h"

namespace stillreel {
namespace {

TEST(SplitSizeTextTest, SplitsAtLowerCaseXOnly) {
  // Each side converts on its own, so one bad side leaves the other intact: "99999999999x2"
  // overflows to 0 but keeps the 2. Fractions round half to even, which takes 2.5 to 2 and 3.5 to
  // 4, and anything after a second x is dropped.
  struct Case {
    const char* text;
    int32_t first, second;
  } cases[] = {
      {"3x3", 3, 3},     {"160x120", 160, 120}, {"3X3", 0, 0},   {"4x", 4, 0},      {"x5", 0, 5},
      {"", 0, 0},        {"abc", 0, 0},         {"7", 7, 0},     {" 2 x 3 ", 2, 3}, {"2.5x3.5", 2, 4},
      {"3x3x9", 3, 3},   {"-1x240", -1, 240},   {"axb", 0, 0},   {"99999999999x2", 0, 2},
  };
  for (const Case& c : cases) {
    const SizePair pair = SplitSizeText(c.text);
    EXPECT_EQ(pair.first, c.first) << c.text;
    EXPECT_EQ(pair.second, c.second) << c.text;
  }
}

TEST(GridFramePositionTest, IndexRoundsHalfToEvenAndStopsAtTheLastFrame) {
  // The divisor is the cell count plus one and i counts from 1. Three cells of 25 frames therefore
  // fall at 6.25, 12.5 and 18.75, giving frames 6, 12 and 19.
  struct Case {
    int32_t length;
    int64_t divisor, i, index;
  } cases[] = {
      {1000, 10, 1, 100}, {1000, 10, 9, 900}, {25, 4, 1, 6}, {25, 4, 2, 12},
      {25, 4, 3, 19},     {10, 4, 1, 2},  // 2.5 goes to 2
      {14, 4, 1, 4},                      // 3.5 goes to 4
      // Clips shorter than their grid: the last slots stop at frame L - 1.
      {2, 10, 9, 1},                      // 1.8 would be 2, past the end
      {1, 5, 4, 0},  {1, 10, 1, 0},  {4, 10, 9, 3}, {5, 10, 9, 4},  // 3.6 and 4.5
      {8, 17, 16, 7},                     // 4x4 of 8 frames: 7.53
  };
  for (const Case& c : cases)
    EXPECT_EQ(GridFramePosition(c.length, c.divisor, c.i).frameIndex, c.index)
        << c.length << "/" << c.divisor << "*" << c.i;
}

TEST(RefuseOversizedJobTest, NamesTheSizesOfAnImpossibleSheetOrStill) {
  const SizePair video{1920, 1080};
  // A side of -1 stands for the video's own size, and a 0x0 grid passes this check although a
  // negative count does not.
  EXPECT_FALSE(RefuseOversizedJob({3, 3}, {160, 120}, video));
  EXPECT_FALSE(RefuseOversizedJob({1, 1}, {-1, -1}, video));
  EXPECT_FALSE(RefuseOversizedJob({0, 0}, {160, 120}, video));

  // A negative count leaves the sheet without a side to draw on.
  auto negative = RefuseOversizedJob({-2, 3}, {160, 120}, video);
  ASSERT_TRUE(negative);
  EXPECT_NE(MessageText(*negative).find("-2x3"), std::string::npos) << MessageText(*negative);

  auto huge = RefuseOversizedJob({3, 3}, {100000, 100000}, video);
  ASSERT_TRUE(huge);
  EXPECT_NE(MessageText(*huge).find("100000x100000"), std::string::npos) << MessageText(*huge);

  // The cells are small, but with 5 pixel gaps 2000 columns of 160 make a sheet 330005 pixels
  // wide.
  auto cells = RefuseOversizedJob({2000, 2000}, {160, 120}, video);
  ASSERT_TRUE(cells);
  EXPECT_NE(MessageText(*cells).find("2000x2000"), std::string::npos) << MessageText(*cells);

  // A 1x1 grid is a still without gaps or header, so the size named is the cell's own.
  auto still = RefuseOversizedJob({1, 1}, {40000, 100}, video);
  ASSERT_TRUE(still);
  EXPECT_NE(MessageText(*still).find("40000x100"), std::string::npos) << MessageText(*still);

  // A cell of the video's own size is measured from the video.
  EXPECT_TRUE(RefuseOversizedJob({20, 1}, {-1, 240}, {7680, 4320}));
}

// WebP holds at most 16383 pixels a side: a larger picture of that format is
// refused with the sizes before any frame is taken, and the other formats
// still make it.
TEST(RefuseOversizedJobTest, AWebpPastItsSideIsRefusedAndOtherFormatsMakeIt) {
  const SizePair video{1920, 1080};
  const struct {
    SizePair grid, cell;
    const char* format;
    const char* refusedSize;  // nullptr: made
  } cases[] = {
      {{1, 1}, {16383, 100}, ".webp", nullptr},
      {{1, 1}, {16384, 100}, ".webp", "16384x100"},
      {{1, 1}, {100, 20000}, ".webp", "100x20000"},
      {{1, 1}, {16384, 100}, ".jpg", nullptr},
      {{1, 1}, {16384, 100}, ".png", nullptr},
      {{3, 1}, {6000, 100}, ".webp", "18020x200"},  // the whole sheet, gaps and header included
      {{3, 1}, {6000, 100}, ".jpg", nullptr},
      {{1, 1}, {-1, -1}, ".webp", nullptr},
  };
  // The sheet case adds up as 3 * (6000 + 5) + 5 = 18020 wide and 100 + 5 + 95 = 200 high: each
  // cell fits WebP, the sheet does not.
  for (const auto& c : cases) {
    const auto refusal = RefuseOversizedJob(c.grid, c.cell, video, c.format);
    const std::string name = std::to_string(c.grid.first) + "x" + std::to_string(c.grid.second) + " of " +
                             std::to_string(c.cell.first) + "x" + std::to_string(c.cell.second) + c.format;
    if (!c.refusedSize) {
      // The message is built only if the expectation fails, so an empty refusal is never
      // dereferenced.
      EXPECT_FALSE(refusal) << name << ": " << MessageText(*refusal);
      continue;
    }
    ASSERT_TRUE(refusal) << name;
    const std::string text = MessageText(*refusal);
    // The id tells this refusal apart from the general one for oversized pictures.
    EXPECT_EQ(refusal->what, MessageId::WebpTooLarge) << name;
    EXPECT_NE(text.find(c.refusedSize), std::string::npos) << text;
    EXPECT_NE(text.find("16383 pixels a side"), std::string::npos) << text;
    EXPECT_NE(text.find("JPEG or PNG"), std::string::npos) << text;
  }
}

// A frame the record cannot take is the frame failure; a refusal for its
// colours says so on the reason's line, where the record's own box once stood.
TEST(TakeFrameTest, AFrameTheRecordRefusesIsTheFrameFailureWithItsReason) {
  GrabRequest request;
  request.inputPath = "/v/clip.avi";
  BitmapInfoHeader eightBits;
  eightBits.biWidth = eightBits.biHeight = 4;
  eightBits.biBitCount = 8;
  eightBits.biSizeImage = 16;
  // Header and pixels lie in one block, as a fetched frame does: 4 rows of 4 one-byte pixels are
  // the 16 bytes after the header.
  std::vector<uint8_t> dib(sizeof eightBits + 16);
  std::memcpy(dib.data(), &eightBits, sizeof eightBits);
  clsDIB record;
  const Status refused = TakeFrame(Result<const uint8_t*>(dib.data()), record, request);
  ASSERT_FALSE(refused);
  EXPECT_EQ(MessageText(refused.Error()),
            "There was an error writing the AVI to the screen.\n"
            "Error! DIB was less than 16 colors. Please try again with a higher-resolution avi.");
  // A fetch that already failed carries no frame, and its own reason must come through unchanged.
  const Status fetchFailed =
      TakeFrame(JobError{MessageId::FrameFailure, request.inputPath, "End of file", {}}, record, request);
  ASSERT_FALSE(fetchFailed);
  EXPECT_EQ(fetchFailed.Error().reason, "End of file");
}

class OutputGuardTest : public ::testing::Test {
 protected:
  void SetUp() override { std::ofstream(video_) << "video"; }

  // Declaration order matters: the folder is taken from the scratch folder and the video's path
  // from the folder.
  test_support::ScratchFolder scratch_;
  const std::filesystem::path folder_ = scratch_.path();
  const std::filesystem::path video_ = folder_ / "clip.mkv";
};

TEST_F(OutputGuardTest, RefusesTheInputItselfThroughAnyName) {
  EXPECT_TRUE(RefuseOutputPath(video_, video_, ""));
  std::filesystem::create_symlink(video_, folder_ / "link.jpg");
  EXPECT_TRUE(RefuseOutputPath(folder_ / "link.jpg", video_, "/elsewhere/VB263.avs"));
  // A hard link has no target to resolve, so comparing paths would miss it; only the identity of
  // the file shows that writing here would destroy the video.
  std::filesystem::create_hard_link(video_, folder_ / "hard.jpg");
  EXPECT_TRUE(RefuseOutputPath(folder_ / "hard.jpg", video_, ""));
}

TEST_F(OutputGuardTest, RefusesWhatIsNotAPlainFileAndAcceptsTheRest) {
  EXPECT_FALSE(RefuseOutputPath(folder_ / "clip.jpg", video_, ""));  // not there yet
  // An existing plain file may be overwritten.
  std::ofstream(folder_ / "old.jpg") << "old";
  EXPECT_FALSE(RefuseOutputPath(folder_ / "old.jpg", video_, ""));
  // A FIFO exists but is no regular file, and opening one for writing normally waits for a reader.
  ASSERT_EQ(mkfifo((folder_ / "fifo.jpg").c_str(), 0600), 0);
  EXPECT_TRUE(RefuseOutputPath(folder_ / "fifo.jpg", video_, ""));
  EXPECT_TRUE(RefuseOutputPath(folder_, video_, ""));
  EXPECT_TRUE(RefuseOutputPath("/dev/null", video_, ""));
}

}  // namespace
}  // namespace stillreel
