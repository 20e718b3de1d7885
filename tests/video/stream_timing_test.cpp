#include "video/core/stream_timing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace stillreel {
namespace {

TEST(StreamTiming, SlotsAreCentredOnTheFrameTimes) {
  // 25 fps in a 1/1000 time base from t0 = 23 ms: frame k is shown from
  // 23 + 40k - 20 to 23 + 40k + 20 ms (the end inclusive).
  StreamTiming timing{{1, 1000}, {25, 1}, 23, {}, nullptr};
  EXPECT_EQ(timing.SlotEnd(0), 43);
  EXPECT_EQ(timing.SlotEnd(9), 403);
  EXPECT_EQ(timing.SlotOf(23), 0);
  EXPECT_EQ(timing.SlotOf(43), 0);
  EXPECT_EQ(timing.SlotOf(44), 1);
  EXPECT_EQ(timing.SlotOf(63), 1);
  EXPECT_EQ(timing.SlotOf(0), 0) << "times before t0 belong to the first slot";
  EXPECT_EQ(timing.CountThrough(23 + 199 * 40), 200);
}

TEST(StreamTiming, NtscRateInA90kHzTimeBaseIsExact) {
  // 30000/1001 fps: one frame lasts 3003 ticks of 90 kHz.
  StreamTiming timing{{1, 90000}, {30000, 1001}, 126000, {}, nullptr};
  for (int64_t k : {0, 1, 89, 107892, 10000000}) {
    int64_t framePts = 126000 + k * 3003;
    EXPECT_EQ(timing.SlotOf(framePts), k);
    EXPECT_EQ(timing.SlotEnd(k), framePts + 1501);
  }
}

TEST(StreamTiming, VariableRateFramesCoverTheirSlots) {
  // Frames 80 ms apart at a declared 25 fps: each is on screen for two slots.
  StreamTiming timing{{1, 1000}, {25, 1}, 0, {}, nullptr};
  EXPECT_EQ(timing.SlotOf(4000), 100);
  EXPECT_EQ(timing.SlotOf(4080), 102);
  EXPECT_LT(4000, timing.SlotEnd(101));
  EXPECT_GT(4080, timing.SlotEnd(101));
}

TEST(StreamTiming, TheInstantOfAPositionCountsFramesStartingWithinAMicrosecondAfterIt) {
  const struct {
    const char* name;
    StreamTiming timing;
    StreamTime position;
    int64_t latestStart;
  } cases[] = {
      {"25 fps in 1/12800, 2 s", {{1, 12800}, {25, 1}, 0, {}, nullptr}, {2, 1, 1}, 25600},
      {"t0 of 23 ms in 1/1000, 2 s", {{1, 1000}, {25, 1}, 23, {}, nullptr}, {2, 1, 1}, 2023},
      {"30000/1001 in 1/30000, 1 s", {{1, 30000}, {30000, 1001}, 0, {}, nullptr}, {1, 1, 1}, 30000},
      {"a time base of whole frames at 24000/1001, 1 s", {{1001, 24000}, {24000, 1001}, 0, {}, nullptr}, {1, 1, 1}, 23},
      // Frame 1 of 3 fps stamped 333333334 ns, a hair after a third of a second, still counts.
      {"nanoseconds, a third of a second", {{1, 1000000000}, {3, 1}, 0, {}, nullptr}, {1, 1, 3}, 333334000},
      {"zero", {{1, 90000}, {25, 1}, 126000, {}, nullptr}, {0, 1, 1}, 126000},
      {"half seconds", {{1, 16384}, {2, 5}, 0, {}, nullptr}, {5, 1, 2}, 40960},
      // The file starts 500 ms before its first frame (audio first): positions count from the file's start.
      {"video 500 ms after the file's start, 1 s", {{1, 1000}, {25, 1}, 521, 21, nullptr}, {1, 1, 1}, 1021},
      {"video 500 ms after the file's start, 0", {{1, 1000}, {25, 1}, 521, 21, nullptr}, {0, 1, 1}, 521},
      {"before the first frame: the first frame", {{1, 1000}, {25, 1}, 521, 21, nullptr}, {3, 1, 10}, 521},
  };
  for (const auto& c : cases) EXPECT_EQ(c.timing.LatestStartFor(c.position), c.latestStart) << c.name;
}

TEST(StreamTiming, APositionAtTheLastFramesEndIsPastTheVideo) {
  StreamTiming timing{{1, 1000}, {25, 1}, 23, {}, nullptr};
  EXPECT_FALSE(timing.AtOrPast({7, 1, 1}, 8023));
  EXPECT_FALSE(timing.AtOrPast({7999, 1, 1000}, 8023));
  EXPECT_TRUE(timing.AtOrPast({8, 1, 1}, 8023));
  EXPECT_TRUE(timing.AtOrPast({9, 1, 1}, 8023));
  // Counted from a file's start 500 ms before the first frame, the end lies 500 ms later.
  const StreamTiming delayed{{1, 1000}, {25, 1}, 523, 23, nullptr};
  EXPECT_FALSE(delayed.AtOrPast({8, 1, 1}, 8523));
  EXPECT_TRUE(delayed.AtOrPast({8500, 1, 1000}, 8523));
  EXPECT_EQ(delayed.SinceFileStart(563).ticks, 540);
  EXPECT_EQ(delayed.SinceStart(563).ticks, 40);
  EXPECT_FALSE(IsBeforeStart({0, 1, 1}));
  EXPECT_FALSE(IsBeforeStart({3, 1, 2}));
  EXPECT_TRUE(IsBeforeStart({-1, 1, 1}));
  EXPECT_TRUE(IsBeforeStart({1, 1, 0})) << "no time base: no position";
}

TEST(StreamTiming, FrameRateFallsBackWhenTheAverageIsUnknown) {
  EXPECT_TRUE(StatesFrameRate({30000, 1001}, {0, 0}));
  EXPECT_TRUE(StatesFrameRate({0, 1}, {24, 1}));
  EXPECT_FALSE(StatesFrameRate({0, 0}, {0, 0})) << "the stand-in of 25 is no stated rate";
  EXPECT_EQ(av_cmp_q(ChooseFrameRate({30000, 1001}, {60000, 1001}), AVRational{30000, 1001}), 0);
  EXPECT_EQ(av_cmp_q(ChooseFrameRate({0, 1}, {24, 1}), AVRational{24, 1}), 0);
  EXPECT_EQ(av_cmp_q(ChooseFrameRate({0, 0}, {0, 0}), AVRational{25, 1}), 0);
}

// Timestamps rounded to the time base still count as evenly spaced; a
// dropped frame, a step two ticks off or a rate other than the stated one do not.
TEST(EvenSpacing, StepsWithinATickOfTheIntervalAreEven) {
  const auto rounded = [](double stepMs, int count) {
    std::vector<int64_t> times;
    for (int k = 0; k < count; ++k) times.push_back(std::llround(k * stepMs));
    return times;
  };
  const struct {
    const char* name;
    std::vector<int64_t> times;
    AVRational rate;
    bool even;
  } cases[] = {
      {"29.97 fps in whole milliseconds", rounded(1001.0 / 30, 300), {30000, 1001}, true},
      {"23.976 fps in whole milliseconds", rounded(1001.0 / 24, 300), {24000, 1001}, true},
      {"25 fps exactly", rounded(40, 100), {25, 1}, true},
      {"a dropped frame", {0, 40, 80, 160, 200}, {25, 1}, false},
      {"a step two ticks long", {0, 40, 80, 122, 160}, {25, 1}, false},
      {"evenly 40 ms apart, stated 30 fps", rounded(40, 10), {30, 1}, false},
      {"one frame", {0}, {25, 1}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(EvenlySpaced(c.times, {1, 1000}, c.rate), c.even) << c.name;
}

// Frames 0, 100, 200 (twice, a muxer's fault), 250 ms; the last ends at 300.
TEST(FrameTimes, IndexesGoByEachFramesOwnTime) {
  const FrameTimes frames({0, 100, 200, 200, 250}, 300);
  const AVRational ms{1, 1000};
  const struct {
    int64_t pts;
    int64_t shownAt;  // IndexShownAt
    int64_t nearest;
  } cases[] = {{-5, 0, 0}, {0, 0, 0},   {49, 0, 0},   {50, 0, 0},   {51, 0, 1},   {199, 1, 2},
               {200, 2, 2}, {224, 2, 2}, {225, 2, 2}, {226, 2, 4}, {260, 4, 4}, {5000, 4, 4}};
  for (const auto& c : cases) {
    EXPECT_EQ(frames.IndexShownAt(c.pts), c.shownAt) << c.pts << " ms";
    EXPECT_EQ(frames.Nearest(c.pts, ms, ms), c.nearest) << c.pts << " ms";
  }
  // Either index of the pair is on screen until the next frame starts.
  const int64_t lastInstants[] = {99, 199, 249, 249, 299};
  for (int64_t k = 0; k < 5; ++k) EXPECT_EQ(frames.LastInstantOf(k), lastInstants[k]) << "frame " << k;
  // Halfway in microseconds is finer than the stream's milliseconds: 50.001 ms is nearer frame 1.
  EXPECT_EQ(frames.Nearest(50001, {1, 1000000}, ms), 1);
  EXPECT_EQ(frames.Nearest(50000, {1, 1000000}, ms), 0);
}

}  // namespace
}  // namespace stillreel
