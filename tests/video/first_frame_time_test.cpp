// The first frame's time read from the container's first packets is the one
// a decode from the top gives, and the packets looked at still reach the
// decoder; where they cannot tell (frames an edit list drops before its
// start, packets without times of their own), nothing is read from them.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>

#include "video/core/first_frame_time.h"
#include "video/core/stream_extent.h"
#include "video/core/video_decoder.h"
#include "video/video_test_support.h"
#include "support/file_param_name.h"

namespace stillreel {
namespace {

using test_support::Fixture;

enum class Packets { Tell, DoNotTell };

struct FirstFrameCase {
  const char* file;
  Packets packets;
};

void PrintTo(const FirstFrameCase& clip, std::ostream* out) { *out << clip.file; }

const FirstFrameCase kFirstFrameCases[] = {
    {"h264_bframes.mp4", Packets::Tell},     {"h264_bframes.mkv", Packets::Tell},
    {"delayed_video.mp4", Packets::Tell},    {"remuxed.ts", Packets::Tell},
    {"edit_list.mp4", Packets::DoNotTell},   {"short_cut.mp4", Packets::DoNotTell},
    {"two_rate_cut.mp4", Packets::DoNotTell}, {"mpeg2.ts", Packets::Tell},
    {"mpeg4_bframes.avi", Packets::DoNotTell}, {"mjpeg.avi", Packets::Tell},
    {"vp9.webm", Packets::Tell},             {"hevc10.mkv", Packets::Tell},
    {"open_gop.mkv", Packets::Tell},         {"open_gop.ts", Packets::Tell},
    {"intra_refresh.mkv", Packets::Tell},    {"lying_keyframes.mp4", Packets::Tell},
    {"program_stream.mpg", Packets::DoNotTell}, {"spliced.mp4", Packets::Tell},
    {"truncated.ts", Packets::Tell},         {"short_1.mp4", Packets::Tell},
    {"slideshow.mp4", Packets::Tell},        {"cueless.mkv", Packets::Tell},
    {"interlaced.mkv", Packets::Tell},       {"three_rate.mkv", Packets::Tell},
};

void Open(VideoDecoder& decoder, const std::string& file) {
  ASSERT_TRUE(decoder.Open(Fixture(file)) && decoder.SelectFirstVideoStream());
}

class FirstFrameTime : public ::testing::TestWithParam<FirstFrameCase> {};

TEST_P(FirstFrameTime, IsTheFirstFrameADecodeGivesOrNothing) {
  const FirstFrameCase& clip = GetParam();
  VideoDecoder looked, decoded;
  ASSERT_NO_FATAL_FAILURE(Open(looked, clip.file));
  ASSERT_NO_FATAL_FAILURE(Open(decoded, clip.file));
  ASSERT_TRUE(decoded.OpenCodec(1));
  const std::optional<int64_t> first = MeasureFirstFrame(decoded);
  ASSERT_TRUE(first.has_value());
  const std::optional<int64_t> read = FirstFrameFromPackets(looked);
  if (clip.packets == Packets::DoNotTell) {
    EXPECT_FALSE(read.has_value()) << "pts " << *read;
  } else {
    EXPECT_EQ(read, first);
  }
  // The packets looked at wait for the decoder: it still decodes from the top.
  ASSERT_TRUE(looked.OpenCodec(2));
  EXPECT_EQ(MeasureFirstFrame(looked), first);
}

INSTANTIATE_TEST_SUITE_P(Clips, FirstFrameTime, ::testing::ValuesIn(kFirstFrameCases),
                         test_support::FileParamName<FirstFrameCase>);

}  // namespace
}  // namespace stillreel
