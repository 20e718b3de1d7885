#include "video/core/stream_timing.h"

#include <gtest/gtest.h>

namespace stillreel {
namespace {

TEST(StreamTiming, SlotsAreCentredOnTheFrameTimes) {
  // 25 fps in a 1/1000 time base from t0 = 23 ms: frame k is shown from
  // 23 + 40k - 20 to 23 + 40k + 20 ms (the end inclusive).
  StreamTiming timing{{1, 1000}, {25, 1}, 23};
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
  StreamTiming timing{{1, 90000}, {30000, 1001}, 126000};
  for (int64_t k : {0, 1, 89, 107892, 10000000}) {
    int64_t framePts = 126000 + k * 3003;
    EXPECT_EQ(timing.SlotOf(framePts), k);
    EXPECT_EQ(timing.SlotEnd(k), framePts + 1501);
  }
}

TEST(StreamTiming, VariableRateFramesCoverTheirSlots) {
  // Frames 80 ms apart at a declared 25 fps: each is on screen for two slots.
  StreamTiming timing{{1, 1000}, {25, 1}, 0};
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
      {"25 fps in 1/12800, 2 s", {{1, 12800}, {25, 1}, 0}, {2, 1, 1}, 25600},
      {"t0 of 23 ms in 1/1000, 2 s", {{1, 1000}, {25, 1}, 23}, {2, 1, 1}, 2023},
      {"30000/1001 in 1/30000, 1 s", {{1, 30000}, {30000, 1001}, 0}, {1, 1, 1}, 30000},
      {"a time base of whole frames at 24000/1001, 1 s", {{1001, 24000}, {24000, 1001}, 0}, {1, 1, 1}, 23},
      // Frame 1 of 3 fps stamped 333333334 ns, a hair after a third of a second, still counts.
      {"nanoseconds, a third of a second", {{1, 1000000000}, {3, 1}, 0}, {1, 1, 3}, 333334000},
      {"zero", {{1, 90000}, {25, 1}, 126000}, {0, 1, 1}, 126000},
      {"half seconds", {{1, 16384}, {2, 5}, 0}, {5, 1, 2}, 40960},
      // The file starts 500 ms before its first frame (audio first): positions count from the file's start.
      {"video 500 ms after the file's start, 1 s", {{1, 1000}, {25, 1}, 521, 21}, {1, 1, 1}, 1021},
      {"video 500 ms after the file's start, 0", {{1, 1000}, {25, 1}, 521, 21}, {0, 1, 1}, 521},
      {"before the first frame: the first frame", {{1, 1000}, {25, 1}, 521, 21}, {3, 1, 10}, 521},
  };
  for (const auto& c : cases) EXPECT_EQ(c.timing.LatestStartFor(c.position), c.latestStart) << c.name;
}

TEST(StreamTiming, APositionAtTheLastFramesEndIsPastTheVideo) {
  StreamTiming timing{{1, 1000}, {25, 1}, 23};
  EXPECT_FALSE(timing.AtOrPast({7, 1, 1}, 8023));
  EXPECT_FALSE(timing.AtOrPast({7999, 1, 1000}, 8023));
  EXPECT_TRUE(timing.AtOrPast({8, 1, 1}, 8023));
  EXPECT_TRUE(timing.AtOrPast({9, 1, 1}, 8023));
  // Counted from a file's start 500 ms before the first frame, the end lies 500 ms later.
  const StreamTiming delayed{{1, 1000}, {25, 1}, 523, 23};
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

}  // namespace
}  // namespace stillreel
