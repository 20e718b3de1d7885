// Where a seek lands, as the exact reader relies on it: the first frame out
// after a seek to a keyframe is that keyframe (frames shown before it are
// dropped), and it is marked as an entry point exactly when the decoder can
// really start there, even where the container calls a frame a keyframe.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "video/core/media_input.h"
#include "video/core/video_decoder.h"
#include "video/video_test_support.h"

namespace stillreel {
namespace {

using test_support::Fixture;

struct Landing {
  int64_t keyPts = 0;    // the presentation time of the packet the seek went to
  int64_t firstPts = 0;  // the first frame out
  bool entryPoint = false;
};

// The presentation time of the first packet of the stream after the same
// seek, read by a plain demuxer of its own.
int64_t FirstPacketPtsAfterSeek(const std::string& path, int streamIndex, int64_t pts) {
  std::string error;
  FormatContextPtr format = OpenMediaInput(path, error);
  EXPECT_TRUE(format && ProbeStreams(*format, error)) << error;
  if (!format || av_seek_frame(format.get(), streamIndex, pts, AVSEEK_FLAG_BACKWARD) < 0) return AV_NOPTS_VALUE;
  PacketPtr packet = MakePacket();
  while (av_read_frame(format.get(), packet.get()) >= 0) {
    const bool ours = packet->stream_index == streamIndex;
    const int64_t found = packet->pts;
    av_packet_unref(packet.get());
    if (ours) return found;
  }
  return AV_NOPTS_VALUE;
}

// Seeks to every keyframe of the container's index after the first and
// reads the first frame out.
std::vector<Landing> LandOnEveryKeyframe(const std::string& file) {
  VideoDecoder decoder;
  EXPECT_TRUE(decoder.Open(Fixture(file)) && decoder.SelectFirstVideoStream() && decoder.OpenCodec(2));
  FramePtr frame = MakeFrame();
  int64_t pts = 0;
  // Matroska reads its index on the first seek.
  EXPECT_TRUE(decoder.SeekBefore(0));
  std::vector<int64_t> keys;
  AVStream* stream = decoder.Stream();
  for (int i = 1; i < avformat_index_get_entries_count(stream); ++i) {
    const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
    if ((entry->flags & AVINDEX_KEYFRAME) != 0) keys.push_back(entry->timestamp);
  }
  std::vector<Landing> landings;
  for (int64_t key : keys) {
    av_frame_unref(frame.get());
    if (!decoder.SeekBefore(key) || decoder.Next(*frame, pts) != DecodeStatus::Frame) {
      ADD_FAILURE() << "no frame after a seek to " << key;
      continue;
    }
    landings.push_back({FirstPacketPtsAfterSeek(Fixture(file), stream->index, key), pts, IsEntryPoint(*frame)});
  }
  return landings;
}

// Open GOPs: the B-frames that follow each keyframe in decode order are
// shown before it and lean on the GOP before, which a seek skipped; none of
// them may come out first (FFmpeg's H.264 decoder drops them itself, the
// decoder's own guard drops what other decoders hand out).
TEST(SeekLanding, TheFirstFrameOutAfterASeekIsTheKeyframeNotTheFramesShownBeforeIt) {
  std::vector<Landing> landings = LandOnEveryKeyframe("open_gop.mkv");
  ASSERT_GE(landings.size(), 4u);
  for (const Landing& landing : landings) {
    EXPECT_EQ(landing.firstPts, landing.keyPts);
    EXPECT_TRUE(landing.entryPoint) << "keyframe at " << landing.keyPts;
  }
}

// lying_keyframes.mp4 calls a P-frame a keyframe: the landing there is no
// entry point, the others are. The B-frames decoded after that P-frame lean
// on the picture before it, which the seek skipped: they must not come out.
TEST(SeekLanding, AContainerKeyframeThatIsAPFrameIsNoEntryPointAndNothingBeforeItComesOut) {
  std::vector<Landing> landings = LandOnEveryKeyframe("lying_keyframes.mp4");
  ASSERT_GE(landings.size(), 2u);
  int lying = 0;
  for (const Landing& landing : landings) {
    lying += landing.entryPoint ? 0 : 1;
    EXPECT_EQ(landing.firstPts, landing.keyPts);
  }
  EXPECT_EQ(lying, 1);
}

// Whether a fresh decoder (which has seen no earlier part of the file)
// logged damage while decoding the first frames after a seek to each keyframe
// of the container's index after the first, by the time in seconds of the
// first frame out (the keyframe landed on), or of the keyframe when nothing
// came out.
std::vector<std::pair<double, bool>> DamageAfterLandingOnEveryKeyframe(const std::string& file) {
  std::vector<int64_t> keys;
  AVRational timeBase{1, 1};
  {
    VideoDecoder index;
    EXPECT_TRUE(index.Open(Fixture(file)) && index.SelectFirstVideoStream());
    EXPECT_TRUE(index.SeekBefore(0));  // Matroska reads its index on the first seek
    for (int i = 1; i < avformat_index_get_entries_count(index.Stream()); ++i) {
      const AVIndexEntry* entry = avformat_index_get_entry(index.Stream(), i);
      if ((entry->flags & AVINDEX_KEYFRAME) != 0) keys.push_back(entry->timestamp);
    }
    timeBase = index.Stream()->time_base;
  }
  std::vector<std::pair<double, bool>> landings;
  for (int64_t key : keys) {
    VideoDecoder decoder;
    EXPECT_TRUE(decoder.Open(Fixture(file)) && decoder.SelectFirstVideoStream() && decoder.OpenCodec(4));
    EXPECT_TRUE(decoder.SeekBefore(key));
    const int64_t before = decoder.DamageCount();
    FramePtr frame = MakeFrame();
    int64_t pts = 0;
    std::optional<int64_t> landed;
    for (int n = 0; n < 8 && decoder.Next(*frame, pts) == DecodeStatus::Frame; ++n) {
      if (!landed) landed = pts;
      av_frame_unref(frame.get());
    }
    landings.emplace_back(static_cast<double>(landed.value_or(key)) * av_q2d(timeBase),
                          decoder.DamageCount() != before);
  }
  return landings;
}

// spliced.mp4's second encode brings its parameter sets only with its IDR
// frame at 3 s: a decode started at its later keyframes (4 s, 5 s) reads
// their slices with the first encode's and logs damage, one started at any
// other keyframe does not. The references that open GOPs' leading frames miss
// after a seek are no damage.
TEST(SeekLanding, DamageIsLoggedExactlyWhereTheKeyframesParameterSetsCameBeforeTheSeek) {
  for (const auto& [time, damaged] : DamageAfterLandingOnEveryKeyframe("spliced.mp4"))
    EXPECT_EQ(damaged, time > 3.5) << "keyframe at " << time << " s";
  for (const char* file : {"open_gop.mkv", "open_gop.ts", "mpeg2.ts", "h264_bframes.mp4"})
    for (const auto& [time, damaged] : DamageAfterLandingOnEveryKeyframe(file))
      EXPECT_FALSE(damaged) << file << ": keyframe at " << time << " s";
}

}  // namespace
}  // namespace stillreel
