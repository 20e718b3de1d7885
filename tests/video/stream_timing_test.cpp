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

TEST(StreamTiming, FrameRateFallsBackWhenTheAverageIsUnknown) {
  EXPECT_EQ(av_cmp_q(ChooseFrameRate({30000, 1001}, {60000, 1001}), AVRational{30000, 1001}), 0);
  EXPECT_EQ(av_cmp_q(ChooseFrameRate({0, 1}, {24, 1}), AVRational{24, 1}), 0);
  EXPECT_EQ(av_cmp_q(ChooseFrameRate({0, 0}, {0, 0}), AVRational{25, 1}), 0);
}

}  // namespace
}  // namespace stillreel
