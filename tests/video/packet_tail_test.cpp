// The last frame read from the packets of a file's end, decoding nothing, is
// the one a decode gives: the latest presentation time of a whole sequential
// decode, and the time and packet duration the decode of the file's end
// finds. Where the packets cannot be believed (frames an edit list cuts,
// packets without a time of their own) nothing is read from them, and the
// count comes from decoding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "video/core/packet_tail.h"
#include "video/core/stream_extent.h"
#include "video/core/video_decoder.h"
#include "video/video_test_support.h"
#include "support/file_param_name.h"

namespace stillreel {
namespace {

using test_support::Fixture;

enum class Packets { Believed, Decoded };

struct TailCase {
  const char* file;
  Packets packets;
};

void PrintTo(const TailCase& clip, std::ostream* out) { *out << clip.file; }

// The clips whose count comes from their end (those whose timestamps jump,
// raw MPEG streams and unevenly spaced ones have counts of their own).
const TailCase kTailCases[] = {
    {"h264_bframes.mp4", Packets::Believed},   {"h264_bframes.mkv", Packets::Believed},
    {"h264_25frames.mp4", Packets::Believed},  {"edit_list.mp4", Packets::Believed},
    {"short_cut.mp4", Packets::Decoded},       {"mpeg2.ts", Packets::Believed},
    {"mpeg4_bframes.avi", Packets::Decoded},   {"mjpeg.avi", Packets::Believed},
    {"vp9.webm", Packets::Believed},           {"hevc10.mkv", Packets::Believed},
    {"rotated.mp4", Packets::Believed},        {"truncated.ts", Packets::Believed},
    {"odd641.mkv", Packets::Believed},         {"ntsc.mp4", Packets::Believed},
    {"film.mp4", Packets::Believed},           {"half_rate.mp4", Packets::Believed},
    {"slideshow.mp4", Packets::Believed},      {"intra_refresh.mkv", Packets::Believed},
    {"open_gop.mkv", Packets::Believed},       {"open_gop.ts", Packets::Believed},
    {"lying_keyframes.mp4", Packets::Believed}, {"program_stream.mpg", Packets::Decoded},
    {"spliced.mp4", Packets::Believed},        {"short_last.mov", Packets::Believed},
    {"short_1.mp4", Packets::Believed},        {"short_2.mp4", Packets::Believed},
    {"interlaced.mkv", Packets::Believed},     {"cueless.mkv", Packets::Believed},
    {"delayed_video.mkv", Packets::Believed},  {"remuxed.ts", Packets::Believed},
};

struct Opened {
  VideoDecoder decoder;
  int64_t firstPts = 0;
};

void Open(Opened& opened, const std::string& file) {
  ASSERT_TRUE(opened.decoder.Open(Fixture(file)) && opened.decoder.SelectFirstVideoStream() &&
              opened.decoder.OpenCodec(2));
  std::optional<int64_t> first = MeasureFirstFrame(opened.decoder);
  ASSERT_TRUE(first.has_value());
  opened.firstPts = *first;
}

int64_t LatestDecodedTime(const std::string& file) {
  const test_support::SequentialDecode decode = test_support::DecodeSequentially(Fixture(file));
  int64_t latest = INT64_MIN;
  for (const test_support::DecodedFrame& frame : decode.frames) latest = std::max(latest, frame.pts);
  return latest;
}

class PacketTail : public ::testing::TestWithParam<TailCase> {};

TEST_P(PacketTail, GivesTheLastFrameADecodeGivesOrNothing) {
  const TailCase& clip = GetParam();
  Opened byPackets, byDecode;
  ASSERT_NO_FATAL_FAILURE(Open(byPackets, clip.file));
  ASSERT_NO_FATAL_FAILURE(Open(byDecode, clip.file));
  const std::optional<LastFrame> read = LastFrameFromPackets(byPackets.decoder, byPackets.firstPts);
  const std::optional<LastFrame> decoded = MeasureLastFrame(byDecode.decoder, byDecode.firstPts);
  ASSERT_TRUE(decoded.has_value());
  if (clip.packets == Packets::Decoded) {
    EXPECT_FALSE(read.has_value()) << "pts " << read->pts;
    return;
  }
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->pts, decoded->pts);
  EXPECT_EQ(read->duration, decoded->duration);
  EXPECT_EQ(read->pts, LatestDecodedTime(clip.file));
}

INSTANTIATE_TEST_SUITE_P(Clips, PacketTail, ::testing::ValuesIn(kTailCases), test_support::FileParamName<TailCase>);

// The packets read leave nothing behind in the decoder: after a seek it
// decodes as before.
TEST(PacketTail, LeavesTheDecoderToDecodeAfterASeek) {
  Opened opened;
  ASSERT_NO_FATAL_FAILURE(Open(opened, "h264_bframes.mp4"));
  ASSERT_TRUE(LastFrameFromPackets(opened.decoder, opened.firstPts).has_value());
  ASSERT_TRUE(opened.decoder.SeekBefore(opened.firstPts));
  EXPECT_EQ(MeasureFirstFrame(opened.decoder), opened.firstPts);
}

}  // namespace
}  // namespace stillreel
