// Where a seek lands, as the exact reader relies on it: the first frame out
// after a seek to a keyframe is that keyframe (frames shown before it are
// dropped), and it is marked as an entry point exactly when the decoder can
// really start there, even where the container calls a frame a keyframe.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "video/core/video_decoder.h"
#include "video/video_test_support.h"

namespace stillreel {
namespace {

using test::Fixture;

struct Landing {
  int64_t keyPts = 0;    // the container's keyframe the seek went to
  int64_t firstPts = 0;  // the first frame out
  bool entryPoint = false;
};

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
    landings.push_back({key, pts, IsEntryPoint(*frame)});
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

// lying_keyframes.mp4 names an I-frame that is no IDR as a sync sample: the
// landing there is no entry point, the others are.
TEST(SeekLanding, AContainerKeyframeThatIsNoIdrIsNoEntryPoint) {
  std::vector<Landing> landings = LandOnEveryKeyframe("lying_keyframes.mp4");
  ASSERT_GE(landings.size(), 2u);
  int lying = 0;
  for (const Landing& landing : landings) lying += landing.entryPoint ? 0 : 1;
  EXPECT_EQ(lying, 1);
}

}  // namespace
}  // namespace stillreel
