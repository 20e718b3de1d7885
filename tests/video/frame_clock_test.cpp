// Frame times where only some frames carry a timestamp: continued from the
// frame before, and right after a seek back from the frame after.
#include "video/core/frame_clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace stillreel {
namespace {

constexpr int64_t kNone = AV_NOPTS_VALUE;

// Value initialization zeroes every other field, repeat_pict included, and no buffers are
// attached, so the frame can be returned by value.
AVFrame Stamped(int64_t pts, int64_t bestEffort) {
  AVFrame frame{};
  frame.pts = pts;
  frame.best_effort_timestamp = bestEffort;
  return frame;
}

TEST(FrameClock, AnUnstampedFrameContinuesFromTheFrameBeforeNotFromTheDecodersGuess) {
  FrameClock clock;
  clock.Reset(3600, FrameClock::Start::AfterSeek);
  EXPECT_EQ(clock.Place(Stamped(90000, 90000)), 90000);
  EXPECT_EQ(clock.Place(Stamped(kNone, 126000)), 93600) << "the guess comes from the demuxer's decode times";
  // The step builds on the previous result, itself unstamped: 93600 + 3600 = 97200.
  EXPECT_EQ(clock.Place(Stamped(kNone, kNone)), 97200);
  EXPECT_EQ(clock.Place(Stamped(100800, 100800)), 100800);
}

TEST(FrameClock, AfterASeekAnUnstampedFirstFrameWaitsForALaterOne) {
  FrameClock clock;
  clock.Reset(3600, FrameClock::Start::AfterSeek);
  EXPECT_EQ(clock.Place(Stamped(kNone, 126000)), std::nullopt);
  EXPECT_EQ(clock.Place(Stamped(kNone, 129600)), std::nullopt);
  std::optional<int64_t> later = clock.Place(Stamped(142200, 142200));
  ASSERT_EQ(later, 142200);
  // The two frames left without a time are counted back from the stamped one: 142200 - 2 * 3600 =
  // 135000, then 142200 - 3600 = 138600.
  EXPECT_EQ(clock.Before(*later, 2), 135000);
  EXPECT_EQ(clock.Before(*later, 1), 138600);
}

TEST(FrameClock, FromTheTopAnUnstampedFirstFrameTakesTheGuessOrTheStart) {
  FrameClock clock;
  clock.Reset(1, FrameClock::Start::FromTop);
  EXPECT_EQ(clock.Place(Stamped(kNone, 7)), 7);
  // Once a frame has a time, the guess of 5 loses to continuation: 7 + 1 = 8.
  EXPECT_EQ(clock.Place(Stamped(kNone, 5)), 8);
  // Resetting discards the position reached; otherwise the next frame would continue from 8
  // instead of starting at 0.
  clock.Reset(1, FrameClock::Start::FromTop);
  EXPECT_EQ(clock.Place(Stamped(kNone, kNone)), 0);
}

TEST(FrameClock, FramesNoLaterFramePlacesTakeTheGuessAndContinueFromIt) {
  FrameClock clock;
  clock.Reset(10, FrameClock::Start::AfterSeek);
  EXPECT_EQ(clock.Guess(Stamped(kNone, kNone)), kNone);
  EXPECT_EQ(clock.Guess(Stamped(kNone, 40)), 40);
  // The guess of 40 became the position, so 40 + 10 wins over 99.
  EXPECT_EQ(clock.Guess(Stamped(kNone, 99)), 50);
}

}  // namespace
}  // namespace stillreel
