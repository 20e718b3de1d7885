// The labels of a grid on real clips, made as the grab job makes them: the
// frames spread over the frame count, each label the time of the frame the
// cell shows (read back from the index drawn into every fixture frame), with
// thousandths when the cells lie less than a second apart.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/numbers.h"
#include "sheet/grid_positions.h"
#include "sheet/sheet_texts.h"
#include "video/frame_source.h"
#include "video/video_test_support.h"

namespace stillreel {
namespace {

using test_support::Fixture;
using test_support::ReadBlockCode;

struct GridCell {
  int64_t index = 0;        // asked for
  int64_t shown = 0;        // drawn into the frame
  int32_t milliseconds = 0;  // the reported frame time
};

struct Grid {
  std::vector<GridCell> cells;
  int32_t lengthFrames = 0;
  int32_t durationMilliseconds = 0;
  bool thousandths = false;

  std::string Label(const GridCell& cell) const { return CellLabel(cell.milliseconds, thousandths); }
};

// The frames of an N-cell grid and their times, through the FrameSource steps
// the job takes: planned ahead, or fetched one by one without a plan.
Grid TakeGrid(const std::string& file, int64_t count, bool planned = true) {
  Grid grid;
  FrameSource source;
  AviFileInfo info;
  AviStreamInfo stream;
  StreamTimes times;
  EXPECT_TRUE(source.OpenFile(Fixture(file)) && source.GetVideoStream() && source.ReadFileInfo(info) &&
              source.ReadStreamInfo(stream) && source.OpenGetFrame(FrameSource::MakeFrameRequest(stream.rcFrame)));
  EXPECT_TRUE(source.ReadStreamTimes(times) && times.timesKnown) << file;
  grid.lengthFrames = info.dwLength;
  grid.durationMilliseconds = MillisecondsOf(times.duration).value_or(-1);
  grid.thousandths = LabelsNeedThousandths(grid.durationMilliseconds, count);
  std::vector<int64_t> indexes;
  for (int64_t i = 1; i <= count; ++i) indexes.push_back(GridFramePosition(info.dwLength, count + 1, i).frameIndex);
  if (planned) source.PlanFrames(indexes);
  for (int64_t index : indexes) {
    GridCell cell{index};
    const uint8_t* frame = source.GetFrame(index);
    StreamTime time;
    EXPECT_TRUE(frame && source.ReadFrameTime(time)) << file << " index " << index;
    if (!frame) continue;
    cell.shown = ReadBlockCode(frame);
    cell.milliseconds = MillisecondsOf(time).value_or(-1);
    grid.cells.push_back(cell);
  }
  return grid;
}

// Each clip's frame times in milliseconds, cut, from its construction
// (tools/make_fixtures.sh), its length, and whether the nine cells of a 3x3,
// a tenth of the length apart, lie less than a second apart (so their labels
// carry thousandths).
struct ClipTimes {
  const char* file;
  int64_t (*frameMilliseconds)(int64_t n);
  int32_t durationMilliseconds;
  bool thousandthsIn3x3;
};

const ClipTimes kClips[] = {
    {"h264_bframes.mp4", [](int64_t n) { return n * 40; }, 8000, true},
    {"ntsc.mp4", [](int64_t n) { return n * 1001 / 30; }, 3003, true},
    {"film.mp4", [](int64_t n) { return n * 1001 / 24; }, 4004, true},
    {"half_rate.mp4", [](int64_t n) { return n * 80; }, 4000, true},
    {"slideshow.mp4", [](int64_t n) { return n * 2500; }, 20000, false},
    {"two_rate.mp4", [](int64_t n) { return n < 50 ? n * 40 : 2000 + (n - 50) * 80; }, 4000, true},
};

// A label written out by hand: "hh:mm:ss", or "hh:mm:ss,mmm".
std::string ExpectedLabel(int64_t milliseconds, bool thousandths) {
  char text[32];
  const long long hours = milliseconds / 3600000, minutes = milliseconds / 60000 % 60,
                  seconds = milliseconds / 1000 % 60, rest = milliseconds % 1000;
  if (thousandths) std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld,%03lld", hours, minutes, seconds, rest);
  else std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", hours, minutes, seconds);
  return text;
}

TEST(GridTimes, TheLabelsOfA3x3AreTheShownFramesTimesAndTheDurationIsTheLength) {
  for (const ClipTimes& clip : kClips) {
    const Grid grid = TakeGrid(clip.file, 9);
    EXPECT_EQ(grid.durationMilliseconds, clip.durationMilliseconds) << clip.file;
    ASSERT_EQ(grid.cells.size(), 9u) << clip.file;
    for (const GridCell& cell : grid.cells) {
      const int64_t expected = clip.frameMilliseconds(cell.shown);
      EXPECT_EQ(cell.milliseconds, expected) << clip.file << " index " << cell.index << " shows " << cell.shown;
      EXPECT_EQ(grid.Label(cell), ExpectedLabel(expected, clip.thousandthsIn3x3)) << clip.file;
    }
  }
}

// A clip shorter than its grid still fills every cell: its last slots show
// its last frame, neighbours may repeat a frame, and each label is the time
// of the frame shown.
TEST(GridTimes, ClipsShorterThanTheirGridFillEveryCellWithTrueLabels) {
  const struct {
    const char* file;
    int64_t frames;
  } clips[] = {{"short_1.mp4", 1}, {"short_2.mp4", 2}, {"short_4.mp4", 4}};
  for (const auto& clip : clips)
    for (int64_t count : {4, 9, 16, 64})
      for (bool planned : {false, true}) {
        SCOPED_TRACE(testing::Message() << clip.file << " in " << count << " cells, "
                                        << (planned ? "planned" : "single"));
        const Grid grid = TakeGrid(clip.file, count, planned);
        EXPECT_EQ(grid.lengthFrames, clip.frames);
        ASSERT_EQ(grid.cells.size(), static_cast<size_t>(count));
        EXPECT_EQ(grid.cells.back().shown, clip.frames - 1);
        for (const GridCell& cell : grid.cells) {
          EXPECT_EQ(cell.shown, cell.index);
          EXPECT_EQ(cell.milliseconds, cell.shown * 40);
        }
      }
}

TEST(GridTimes, AThreeSecondClipsNineLabelsAreAllDifferent) {
  for (const char* file : {"mjpeg.avi", "ntsc.mp4"}) {
    const Grid grid = TakeGrid(file, 9);
    EXPECT_TRUE(grid.thousandths) << file;
    std::set<std::string> labels;
    for (const GridCell& cell : grid.cells) labels.insert(grid.Label(cell));
    EXPECT_EQ(labels.size(), 9u) << file;
  }
}

// At a whole-number rate the frames are those of the frame-count rule, and a
// whole-second label differs from the old stamp's (x rounded down over fps)
// only where that stamp named the frame before the one shown.
TEST(GridTimes, WholeNumberRatesKeepTheirFramesAndLabelsChangeOnlyWhereTheStampWasEarly) {
  const struct {
    const char* file;
    int32_t fps;
  } clips[] = {{"h264_bframes.mp4", 25}, {"h264_25frames.mp4", 25}, {"mjpeg.avi", 25}, {"mpeg2.ts", 25}};
  for (const auto& clip : clips) {
    for (int64_t count : {3, 9, 16, 25}) {
      const Grid grid = TakeGrid(clip.file, count);
      for (size_t i = 0; i < grid.cells.size(); ++i) {
        const GridCell& cell = grid.cells[i];
        EXPECT_EQ(cell.shown, cell.index) << clip.file;
        const double x = static_cast<double>(grid.lengthFrames) / static_cast<double>(count + 1) *
                         static_cast<double>(i + 1);
        const int64_t stamp = static_cast<int64_t>(std::floor(x));
        const std::string old = ExpectedLabel(RoundHalfEven(stamp * 1000.0 / clip.fps), false);
        const std::string now = ExpectedLabel(cell.milliseconds, false);
        if (stamp == cell.index) EXPECT_EQ(now, old) << clip.file << " " << count << " cells, cell " << i + 1;
        else EXPECT_EQ(stamp, cell.index - 1) << clip.file;
      }
    }
  }
}

}  // namespace
}  // namespace stillreel
