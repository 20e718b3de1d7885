// What counts as blank, measured on decoded clip frames at cell sizes
// (blank_kinds.mkv: one second of each kind, tools/make_fixtures.sh), and
// the order a blank cell's candidates are tried in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sheet/blank_frame.h"
#include "sheet/blank_search.h"
#include "video/frame_source.h"
#include "video/video_test_support.h"

namespace stillreel {
namespace {

using test_support::Fixture;

bool OpenAtCellSize(FrameSource& source, const std::string& clip, int32_t width, int32_t height) {
  AviFileInfo info;
  AviStreamInfo stream;
  return source.OpenFile(Fixture(clip)) && source.GetVideoStream() && source.ReadFileInfo(info) &&
         source.ReadStreamInfo(stream) && source.OpenGetFrame(FrameSource::MakeFrameRequest(stream.rcFrame)) &&
         source.SetCellSize(width, height);
}

TEST(BlankFrameTest, EachKindOfFrameMeasuresAsExpectedAtCellSizes) {
  struct Kind {
    int64_t frame;
    const char* what;
    bool blank;
  };
  const Kind kinds[] = {
      {22, "black end of a fade, with grain", true},
      {37, "one-colour card", true},
      {62, "white credits on black", false},
      {87, "colour bars", false},
      {112, "dark scene with detail", false},
      {137, "white flash", true},
  };
  // The clip's own size, a small cell, and a wide cell that letterboxes the
  // picture between black bars (which must not count as content).
  const std::pair<int32_t, int32_t> cells[] = {{320, 240}, {160, 120}, {80, 60}, {320, 120}};
  for (const auto& [width, height] : cells) {
    FrameSource source;
    ASSERT_TRUE(OpenAtCellSize(source, "blank_kinds.mkv", width, height));
    for (const Kind& kind : kinds) {
      const uint8_t* dib = source.GetFrame(kind.frame);
      ASSERT_NE(dib, nullptr) << kind.what;
      const Blankness measure = MeasureBlankness(dib, 320, 240);
      EXPECT_EQ(IsBlank(measure), kind.blank) << kind.what << " at " << width << "x" << height
                                              << ": spread " << measure.spread << ", lit " << measure.litShare;
    }
  }
}

TEST(BlankFrameTest, BarsOfALetterboxAloneMakeNoContentAndAFrameOfNoPixelsIsNotBlank) {
  FrameSource source;
  ASSERT_TRUE(OpenAtCellSize(source, "blank_kinds.mkv", 320, 120));
  const uint8_t* card = source.GetFrame(37);
  ASSERT_NE(card, nullptr);
  // Measured over the whole cell, the bars beside the card are an edge.
  EXPECT_FALSE(IsBlank(MeasureBlankness(card, 0, 0)));
  EXPECT_TRUE(IsBlank(MeasureBlankness(card, 320, 240)));
  EXPECT_FALSE(IsBlank(MeasureBlankness(nullptr, 320, 240)));
  EXPECT_FALSE(IsBlank(MeasureBlankness(clsDIB{}, 320, 240)));
}

TEST(BlankSearchTest, CandidatesNearestFirstAfterThenBeforeWithinHalfTheSpacing) {
  struct Case {
    double x, spacing;
    int64_t frameCount;
    std::vector<int64_t> expected;
  };
  const Case cases[] = {
      // 2x2 over 250 frames: slot 2 at 100, neighbours 50 frames away;
      // ties go to even, as the slots' own do (112.5 is 112, 87.5 is 88).
      {100, 50, 250, {106, 94, 112, 88, 119, 81, 125, 75}},
      // 2x1 over 250 frames: slot 1 at 83.33, its neighbours as far.
      {250.0 / 3, 250.0 / 3, 250, {94, 73, 104, 62, 115, 52, 125, 42}},
      // Near the start: the indexes before frame 0 are left out.
      {5, 40, 100, {10, 0, 15, 20, 25}},
      // Near the end: nothing at or past the frame count.
      {95, 40, 100, {90, 85, 80, 75}},
      // A close spacing: repeats and the slot itself are left out.
      {10, 2, 100, {11, 9}},
      {0, 0, 100, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SlotCandidates(c.x, c.spacing, c.frameCount), c.expected) << c.x << " every " << c.spacing;
  EXPECT_EQ(GridSlotCandidates(250, 5, 2), SlotCandidates(100, 50, 250));
  EXPECT_EQ(ForwardCandidates(25, 3.125, 250), (std::vector<int64_t>{28, 31, 34, 38, 41, 44, 47, 50}));
  EXPECT_EQ(ForwardCandidates(245, 3.125, 250), (std::vector<int64_t>{248}));
}

}  // namespace
}  // namespace stillreel
