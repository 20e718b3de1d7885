// A fetch decodes only what its frame needs: pictures shown before the target
// that no other picture refers to are dropped, yet the frame handed out is
// the one a decode of every picture gives, by index and by time, with frame
// threads, and for each frame of a run reached by decoding on.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "video/core/exact_frame_reader.h"
#include "video/core/video_decoder.h"
#include "video/video_test_support.h"

namespace stillreel {
namespace {

using test_support::DecodeSequentially;
using test_support::Fixture;
using test_support::PackedPlanes;

struct DropCase {
  const char* file;
  std::vector<int64_t> targets;  // fetched in this order on one reader
};

// H.264 with a B-pyramid (keyframes every 50), HEVC 10-bit with open GOPs and
// a B-pyramid (every 25), MPEG-2 in MPEG-TS with open GOPs (every 12).
const DropCase kCases[] = {
    {"h264_bframes.mp4", {98}},
    {"h264_bframes.mkv", {97, 98, 99}},
    {"h264_bframes.mp4", {103, 104, 110, 121, 146, 60}},
    {"hevc10.mkv", {73}},
    {"hevc10.mkv", {30, 31, 39, 48, 12}},
    {"mpeg2.ts", {46}},
    {"mpeg2.ts", {61, 65, 70, 71, 34}},
};

void PrintTo(const DropCase& c, std::ostream* out) {
  *out << c.file;
  for (int64_t k : c.targets) *out << ' ' << k;
}

class DroppedPictures : public ::testing::TestWithParam<DropCase> {
 protected:
  void SetUp() override {
    sequential_ = DecodeSequentially(Fixture(GetParam().file));
    ASSERT_FALSE(sequential_.frames.empty());
  }

  // A reader over a decoder of four threads (frame threads), dropping or not.
  void Open(VideoDecoder& decoder, bool drop) {
    decoder.SetDropUnshown(drop);
    ASSERT_TRUE(decoder.Open(Fixture(GetParam().file)) && decoder.SelectFirstVideoStream() && decoder.OpenCodec(4));
    timing_ = decoder.BaseTiming();
    timing_.firstPts = sequential_.frames.front().pts;
  }

  void ExpectSequentialFrame(const AVFrame* frame, int64_t pts, int64_t k) const {
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(pts, sequential_.frames[k].pts);
    EXPECT_TRUE(PackedPlanes(*frame) == sequential_.frames[k].planes) << "pixels differ";
  }

  test_support::SequentialDecode sequential_;
  StreamTiming timing_;
};

TEST_P(DroppedPictures, ByIndexTheFramesOfADecodeOfEveryPictureFromFewerPictures) {
  const auto count = static_cast<int64_t>(sequential_.frames.size());
  VideoDecoder dropping, whole;
  Open(whole, false);
  Open(dropping, true);
  ExactFrameReader droppingReader(dropping, timing_, count), wholeReader(whole, timing_, count);
  for (int64_t k : GetParam().targets) {
    SCOPED_TRACE(k);
    ASSERT_LT(k, count);
    const AVFrame* frame = droppingReader.Fetch(k).frame;
    ExpectSequentialFrame(frame, droppingReader.ShownFrameTime().ticks + timing_.firstPts, k);
    ASSERT_NE(wholeReader.Fetch(k).frame, nullptr);
  }
  EXPECT_LT(dropping.FramesDecoded(), whole.FramesDecoded());
}

TEST_P(DroppedPictures, ByTimeTheFrameOnScreenIsTheSequentialOne) {
  VideoDecoder decoder;
  Open(decoder, true);
  ExactFrameReader reader(decoder, timing_, std::nullopt);
  for (int64_t k : GetParam().targets) {
    SCOPED_TRACE(k);
    // Half an interval into frame k's showing.
    const int64_t pts = sequential_.frames[k].pts;
    const AVFrame* frame = reader.FetchShownAt(timing_.SinceStart(pts + timing_.FrameInterval() / 2));
    ExpectSequentialFrame(frame, reader.ShownFrameTime().ticks + timing_.firstPts, k);
  }
}

INSTANTIATE_TEST_SUITE_P(Clips, DroppedPictures, ::testing::ValuesIn(kCases));

}  // namespace
}  // namespace stillreel
