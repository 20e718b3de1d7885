// Timestamps that jump: the cheap probe finds the joined files and spares the
// ordinary ones the read of the whole file, and the timeline that read builds
// carries the second half on after the first.
#include "video/core/stream_timeline.h"

#include <gtest/gtest.h>

#include <string>

#include "video/core/video_decoder.h"
#include "video/frame_source.h"
#include "video/video_test_support.h"
#include "support/file_param_name.h"

namespace stillreel {
namespace {

using test_support::Fixture;

struct ProbeCase {
  const char* file;
  bool jumps;
};

class TimestampProbe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(TimestampProbe, FindsTheFilesWhoseTimestampsJump) {
  VideoDecoder decoder;
  ASSERT_TRUE(decoder.Open(Fixture(GetParam().file)) && decoder.SelectFirstVideoStream());
  EXPECT_EQ(TimestampsMayJump(decoder.Format(), decoder.Stream(), decoder.File()), GetParam().jumps);
}

const ProbeCase kProbeCases[] = {
    {"joined.ts", true},          {"leap.ts", true},          {"mpeg2.ts", false},         {"open_gop.ts", false},
    {"truncated.ts", false},      {"program_stream.mpg", false}, {"h264_bframes.mp4", false},
    {"vfr.mkv", false},            {"restarted.mkv", true},     {"h264_bframes.mkv", false},
    {"hevc10.mkv", false},
    // Restarts at 0, where the Cues read 0 twice; and one no cluster of the probe shows.
    {"small_restart.mkv", true},   {"early_restart.mkv", false},
};

INSTANTIATE_TEST_SUITE_P(Clips, TimestampProbe, ::testing::ValuesIn(kProbeCases),
                         test_support::FileParamName<ProbeCase>);

TEST(StreamTimeline, TheSecondHalfOfAJoinedCaptureContinuesOneFrameAfterTheFirst) {
  VideoDecoder decoder;
  ASSERT_TRUE(decoder.Open(Fixture("joined.ts")) && decoder.SelectFirstVideoStream());
  const int64_t interval = decoder.BaseTiming().FrameInterval();
  std::shared_ptr<const StreamTimeline> timeline = ScanTimeline(Fixture("joined.ts"), decoder.Stream()->index, interval);
  ASSERT_NE(timeline, nullptr);
  // Both halves are the same 75 frames apart in time from the same first time t0.
  ASSERT_TRUE(decoder.OpenCodec(1));
  FramePtr frame = MakeFrame();
  int64_t t0 = 0;
  ASSERT_EQ(decoder.Next(*frame, t0), DecodeStatus::Frame);
  EXPECT_EQ(timeline->LastTime(), t0 + 149 * interval);
  EXPECT_EQ(timeline->OffsetAt(0), 0);
  const StreamTimeline::Keyframe* secondHalf = timeline->KeyframeAtOrBefore(t0 + 75 * interval);
  ASSERT_NE(secondHalf, nullptr);
  EXPECT_EQ(secondHalf->time, t0 + 75 * interval);
  EXPECT_EQ(timeline->OffsetAt(secondHalf->pos), 75 * interval);
  EXPECT_EQ(timeline->OffsetAt(secondHalf->pos - 1), 0);
  EXPECT_EQ(ScanTimeline(Fixture("mpeg2.ts"), 0, interval), nullptr) << "no jump, no timeline";
}

// A seek on the timeline goes to the byte position of the keyframe it names,
// in either half, never by the stream's own times, which repeat.
class TimelineSeek : public ::testing::TestWithParam<const char*> {};

TEST_P(TimelineSeek, LandsOnTheKeyframeOfTheHalfItNames) {
  VideoDecoder decoder;
  ASSERT_TRUE(decoder.Open(Fixture(GetParam())) && decoder.SelectFirstVideoStream() && decoder.OpenCodec(1));
  const int64_t interval = decoder.BaseTiming().FrameInterval();
  FramePtr frame = MakeFrame();
  int64_t t0 = 0;
  ASSERT_EQ(decoder.Next(*frame, t0), DecodeStatus::Frame);
  decoder.SetTimeline(ScanTimeline(Fixture(GetParam()), decoder.Stream()->index, interval));
  ASSERT_NE(decoder.Timeline(), nullptr);
  // Keyframes every 25 frames in both halves of 75.
  for (int64_t k : {110, 30, 140, 80, 10}) {
    av_frame_unref(frame.get());
    int64_t pts = 0;
    ASSERT_TRUE(decoder.SeekBefore(t0 + k * interval));
    ASSERT_EQ(decoder.Next(*frame, pts), DecodeStatus::Frame);
    const int64_t key = k < 75 ? k / 25 * 25 : 75 + (k - 75) / 25 * 25;
    EXPECT_EQ(pts, t0 + key * interval) << "a seek to frame " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Clips, TimelineSeek, ::testing::Values("joined.ts", "leap.ts", "restarted.mkv"), test_support::FileParamName<const char*>);

// The sheet's duration runs over the whole continuous timeline: as long as
// the frames the file holds, not the span of the raw stamps of one half.
TEST_P(TimelineSeek, TheDurationCoversEveryFrame) {
  FrameSource source;
  ASSERT_TRUE(source.OpenFile(Fixture(GetParam())) && source.GetVideoStream());
  const int64_t frames = source.StreamLength().ValueOr(-1);
  StreamTimes times;
  ASSERT_TRUE(source.ReadStreamTimes(times));
  ASSERT_GT(frames, 0);
  ASSERT_GT(times.rate, 0);
  // duration = frames / fps, cross-multiplied, to within one tick of the time base.
  const double seconds = static_cast<double>(times.duration.ticks) * times.duration.timeBaseNum /
                         times.duration.timeBaseDen;
  EXPECT_NEAR(seconds, static_cast<double>(frames) * times.scale / times.rate, 0.002) << GetParam();
}

}  // namespace
}  // namespace stillreel
