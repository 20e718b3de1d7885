// The video's own times on clips of the rates real video has: the still at P
// seconds is the frame on screen P seconds after the first frame, each frame
// fetched reports its presentation time, and the duration runs to the end of
// the last frame. The oracle is each clip's construction (tools/make_fixtures.sh)
// and the index drawn into every frame, not the code under test.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sheet/grid_positions.h"
#include "video/frame_source.h"
#include "video/video_test_support.h"
#include "support/file_param_name.h"

namespace stillreel {
namespace {

using test_support::DibBytes;
using test_support::Fixture;
using test_support::ReadBlockCode;

// A clip's timeline in units of 1 / unitsPerSecond seconds: frame n starts at
// n * step, and from frame switchAt on each frame lasts laterStep instead.
struct TimedClip {
  const char* file;
  int32_t rate, scale;  // the stream's exact frame rate
  int64_t frames;
  int64_t unitsPerSecond;
  int64_t step;
  int64_t switchAt;
  int64_t laterStep;
  int64_t endUnits;  // where the last frame ends

  int64_t StartOf(int64_t n) const {
    return n <= switchAt ? n * step : switchAt * step + (n - switchAt) * laterStep;
  }
  // The drawn index on screen at seconds num / den, or -1 outside the video.
  int64_t ShownAt(int64_t num, int64_t den) const {
    if (num < 0 || num * unitsPerSecond >= endUnits * den) return -1;
    int64_t shown = 0;
    while (shown + 1 < frames && StartOf(shown + 1) * den <= num * unitsPerSecond) ++shown;
    return shown;
  }
};

constexpr int64_t kNever = 1 << 30;

const TimedClip kTimedClips[] = {
    {"h264_bframes.mp4", 25, 1, 200, 25, 1, kNever, 1, 200},
    {"ntsc.mp4", 30000, 1001, 90, 30000, 1001, kNever, 1001, 90 * 1001},
    {"film.mp4", 24000, 1001, 96, 24000, 1001, kNever, 1001, 96 * 1001},
    {"half_rate.mp4", 25, 2, 50, 25, 2, kNever, 2, 100},
    {"slideshow.mp4", 2, 5, 8, 2, 5, kNever, 5, 40},
    // 50 frames at 25 fps, then 25 at 12.5 fps: 75 frames in 4 s.
    {"two_rate.mp4", 75, 4, 75, 25, 1, 50, 2, 100},
};

void PrintTo(const TimedClip& clip, std::ostream* out) { *out << clip.file; }

__extension__ typedef __int128 Wide;

// time == units / unitsPerSecond seconds, exactly.
::testing::AssertionResult SameTime(const StreamTime& time, int64_t units, int64_t unitsPerSecond) {
  const Wide left = Wide{time.ticks} * time.timeBaseNum * unitsPerSecond;
  const Wide right = Wide{units} * time.timeBaseDen;
  if (left == right) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << time.ticks << " x " << time.timeBaseNum << "/" << time.timeBaseDen
                                       << " s is not " << units << "/" << unitsPerSecond << " s";
}

// Opened as the grab job opens it; the file info with or without the length.
void OpenForFrames(FrameSource& source, const std::string& path, LengthNeeded length, AviFileInfo& info) {
  AviStreamInfo stream;
  ASSERT_TRUE(source.OpenFile(path) && source.GetVideoStream() && source.ReadFileInfo(info, length) &&
              source.ReadStreamInfo(stream));
  ASSERT_TRUE(source.OpenGetFrame(FrameSource::MakeFrameRequest(stream.rcFrame)));
}

class TrueTimes : public ::testing::TestWithParam<TimedClip> {};

TEST_P(TrueTimes, TheStillAtPIsTheFrameOnScreenPSecondsAfterTheFirst) {
  const TimedClip& clip = GetParam();
  FrameSource source;
  AviFileInfo info;
  OpenForFrames(source, Fixture(clip.file), LengthNeeded::No, info);
  const int64_t lastHalfSecond = 2 * clip.endUnits / clip.unitsPerSecond + 2;
  // Half seconds from before the start to past the end, in an order that
  // goes back as well as forward.
  std::vector<int64_t> halves;
  for (int64_t h = -1; h <= lastHalfSecond; ++h) halves.push_back(h);
  for (int64_t h = lastHalfSecond; h >= 0; h -= 3) halves.push_back(h);
  for (int64_t h : halves) {
    const StreamTime position{h, 1, 2};
    const int64_t expected = clip.ShownAt(h, 2);
    const uint8_t* still = source.GetFrameShownAt(position);
    StreamTime time;
    if (expected < 0) {
      EXPECT_EQ(still, nullptr) << h << "/2 s lies outside the video";
      EXPECT_FALSE(source.ReadFrameTime(time));
      continue;
    }
    ASSERT_NE(still, nullptr) << h << "/2 s";
    EXPECT_EQ(ReadBlockCode(still), expected) << h << "/2 s";
    ASSERT_TRUE(source.ReadFrameTime(time));
    EXPECT_TRUE(SameTime(time, clip.StartOf(expected), clip.unitsPerSecond)) << h << "/2 s";
  }
}

TEST_P(TrueTimes, EachGridFrameReportsItsOwnTime) {
  const TimedClip& clip = GetParam();
  for (bool planned : {false, true}) {
    FrameSource source;
    AviFileInfo info;
    OpenForFrames(source, Fixture(clip.file), LengthNeeded::Yes, info);
    std::vector<int64_t> indexes;
    for (int64_t i = 1; i <= 9; ++i) indexes.push_back(GridFramePosition(info.dwLength, 10, i).frameIndex);
    if (planned) {
      ASSERT_TRUE(source.PlanFrames(indexes));
    }
    for (int64_t index : indexes) {
      const uint8_t* frame = source.GetFrame(index);
      ASSERT_NE(frame, nullptr) << "index " << index;
      StreamTime time;
      ASSERT_TRUE(source.ReadFrameTime(time));
      EXPECT_TRUE(SameTime(time, clip.StartOf(ReadBlockCode(frame)), clip.unitsPerSecond))
          << "index " << index << (planned ? ", planned" : "");
    }
  }
}

TEST_P(TrueTimes, TheDurationRunsToTheEndOfTheLastFrame) {
  const TimedClip& clip = GetParam();
  FrameSource source;
  AviFileInfo info;
  OpenForFrames(source, Fixture(clip.file), LengthNeeded::No, info);
  StreamTimes times;
  ASSERT_TRUE(source.ReadStreamTimes(times));
  EXPECT_EQ(times.rate, clip.rate);
  EXPECT_EQ(times.scale, clip.scale);
  EXPECT_EQ(times.timesKnown, 1);
  EXPECT_TRUE(SameTime(times.duration, clip.endUnits, clip.unitsPerSecond));
}

INSTANTIATE_TEST_SUITE_P(Rates, TrueTimes, ::testing::ValuesIn(kTimedClips), test_support::FileParamName<TimedClip>);

// At a whole-number rate the still at P is frame fps x P, byte for byte, also
// where the first frame starts late (the stream's 1.4 s). Where the video
// starts 23 ms after the file (Matroska's audio priming), P counts from the
// file's start, as players count: the frame before.
TEST(TrueTimesWholeRates, TheStillAtPIsFrameFpsTimesP) {
  const struct {
    const char* file;
    int64_t framesLate;  // frames of the video that start after P from the file's start
  } clips[] = {{"h264_bframes.mp4", 0}, {"h264_bframes.mkv", 1}, {"mpeg2.ts", 0}, {"mjpeg.avi", 0}, {"vp9.webm", 0}};
  for (const auto& [file, late] : clips) {
    FrameSource byTime, byIndex;
    AviFileInfo info;
    OpenForFrames(byTime, Fixture(file), LengthNeeded::No, info);
    OpenForFrames(byIndex, Fixture(file), LengthNeeded::Yes, info);
    ASSERT_EQ(info.dwScale, 1) << file;
    const int64_t seconds = info.dwLength / info.dwRate;
    for (int64_t p = 0; p < seconds; ++p) {
      const std::vector<uint8_t> still = DibBytes(byTime.GetFrameShownAt(StreamTime{p, 1, 1}));
      ASSERT_FALSE(still.empty()) << file << " at " << p;
      EXPECT_TRUE(still == DibBytes(byIndex.GetFrame(std::max<int64_t>(0, info.dwRate * p - late))))
          << file << " at " << p;
    }
    if (late == 0) {
      EXPECT_EQ(byTime.GetFrameShownAt(StreamTime{seconds, 1, 1}), nullptr) << file << ": the end";
    }
  }
}

}  // namespace
}  // namespace stillreel
