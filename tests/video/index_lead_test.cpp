// An MP4's index times its keyframes by decode time, two frames before they
// show with a B-pyramid: the reader and the plan take them at their
// presentation, so the two frames shown before a keyframe are reached by
// decoding on, not by decoding their interval again.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "video/core/exact_frame_reader.h"
#include "video/core/index_lead.h"
#include "video/core/video_decoder.h"
#include "video/video_test_support.h"

namespace stillreel {
namespace {

using test_support::DecodeSequentially;
using test_support::Fixture;
using test_support::PackedPlanes;

TEST(IndexLead, DecodeTimesOfAnMp4LeadByTheReorderingDelayAndMatroskaCuesNot) {
  const struct {
    const char* file;
    int64_t leadFrames;
  } cases[] = {{"h264_bframes.mp4", 2}, {"h264_bframes.mkv", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    VideoDecoder decoder;
    ASSERT_TRUE(decoder.Open(Fixture(c.file)) && decoder.SelectFirstVideoStream());
    ASSERT_TRUE(decoder.SeekBefore(0));  // Matroska reads its cues on the first seek
    StreamTiming timing = decoder.BaseTiming();
    timing.firstPts = DecodeSequentially(Fixture(c.file)).frames.front().pts;
    EXPECT_EQ(IndexLead(*decoder.Stream(), timing), c.leadFrames * timing.FrameInterval());
  }
}

// Keyframes every 50 frames; each run of targets ends on the two frames shown
// before one.
TEST(IndexLead, FramesShownJustBeforeAKeyframeAreReachedByDecodingOn) {
  const test_support::SequentialDecode sequential = DecodeSequentially(Fixture("h264_bframes.mp4"));
  ASSERT_GE(sequential.frames.size(), 100u);
  VideoDecoder decoder;
  ASSERT_TRUE(decoder.Open(Fixture("h264_bframes.mp4")) && decoder.SelectFirstVideoStream() &&
              decoder.OpenCodec(4));
  StreamTiming timing = decoder.BaseTiming();
  timing.firstPts = sequential.frames.front().pts;
  ExactFrameReader reader(decoder, timing, static_cast<int64_t>(sequential.frames.size()));
  for (const std::vector<int64_t>& run : {std::vector<int64_t>{45, 46, 47, 48, 49}, {95, 96, 97, 98, 99}}) {
    ASSERT_NE(reader.Fetch(run.front()).frame, nullptr);
    const int64_t decodedBefore = decoder.FramesDecoded();
    for (int64_t k : run) {
      SCOPED_TRACE(k);
      const AVFrame* frame = reader.Fetch(k).frame;
      ASSERT_NE(frame, nullptr);
      EXPECT_TRUE(PackedPlanes(*frame) == sequential.frames[static_cast<size_t>(k)].planes) << "pixels differ";
    }
    // The frames of the run and the few a frame-threaded decoder has in flight.
    EXPECT_LE(decoder.FramesDecoded() - decodedBefore, 12) << "from " << run.front();
  }
}

}  // namespace
}  // namespace stillreel
