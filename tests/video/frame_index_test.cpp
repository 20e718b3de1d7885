// The index the video layer reports for the frame it handed out: for a frame
// found by time, the first index whose fetch gives that same frame (on frames
// not evenly spaced every frame has an index of its own). The oracle is a
// fetch of every index, not the code under test.
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "video/frame_source.h"
#include "video/video_test_support.h"

namespace stillreel {
namespace {

using test_support::Fixture;
using test_support::ReadBlockCode;

void OpenForFrames(FrameSource& source, const std::string& path, AviFileInfo& info) {
  AviStreamInfo stream;
  ASSERT_TRUE(source.OpenFile(path) && source.GetVideoStream() && source.ReadFileInfo(info) &&
              source.ReadStreamInfo(stream));
  ASSERT_TRUE(source.OpenGetFrame(FrameSource::MakeFrameRequest(stream.rcFrame)));
}

TEST(FrameIndex, AFrameFoundByTimeReportsTheFirstIndexThatGivesIt) {
  for (const char* file : {"h264_bframes.mp4", "ntsc.mp4", "two_rate.mp4", "vfr.mkv", "three_rate.mkv"}) {
    FrameSource byIndex, byTime;
    AviFileInfo info;
    OpenForFrames(byIndex, Fixture(file), info);
    OpenForFrames(byTime, Fixture(file), info);
    std::map<int, int64_t> firstIndexOf;  // drawn code -> first index showing it
    for (int64_t k = 0; k < info.dwLength; ++k) {
      const uint8_t* frame = byIndex.GetFrame(k);
      ASSERT_NE(frame, nullptr) << file << " index " << k;
      int64_t reported = -1;
      ASSERT_TRUE(byIndex.ReadFrameIndex(reported));
      EXPECT_EQ(reported, k) << file;
      firstIndexOf.emplace(ReadBlockCode(frame), k);
    }
    StreamTimes times;
    ASSERT_TRUE(byTime.ReadStreamTimes(times));
    for (int64_t ms = 0;; ms += 10) {
      const uint8_t* still = byTime.GetFrameShownAt(StreamTime{ms, 1, 1000});
      if (!still) break;
      const auto expected = firstIndexOf.find(ReadBlockCode(still));
      int64_t index = -1;
      ASSERT_NE(expected, firstIndexOf.end()) << file << " at " << ms << " ms: no index gives this frame";
      ASSERT_TRUE(byTime.ReadFrameIndex(index)) << file << " at " << ms << " ms";
      EXPECT_EQ(index, expected->second) << file << " at " << ms << " ms";
    }
  }
}

TEST(FrameIndex, NoneAfterAFetchThatGaveNothing) {
  FrameSource source;
  AviFileInfo info;
  OpenForFrames(source, Fixture("h264_25frames.mp4"), info);
  int64_t index = -1;
  ASSERT_NE(source.GetFrame(3), nullptr);
  EXPECT_TRUE(source.ReadFrameIndex(index));
  EXPECT_EQ(source.GetFrame(info.dwLength), nullptr);
  EXPECT_FALSE(source.ReadFrameIndex(index));
  EXPECT_EQ(source.GetFrameShownAt(StreamTime{10, 1, 1}), nullptr);
  EXPECT_FALSE(source.ReadFrameIndex(index));
}

TEST(FrameIndex, ContainerAndCodecNamesAreFFmpegs) {
  struct Case {
    const char* file;
    const char* container;
    const char* codec;
  };
  for (const Case& c : {Case{"h264_bframes.mkv", "matroska,webm", "h264"}, Case{"mpeg2.ts", "mpegts", "mpeg2video"},
                        Case{"vp9.webm", "matroska,webm", "vp9"}, Case{"mjpeg.avi", "avi", "mjpeg"}}) {
    FrameSource source;
    EXPECT_EQ(source.ContainerName(), "");
    ASSERT_TRUE(source.OpenFile(Fixture(c.file)) && source.GetVideoStream());
    EXPECT_EQ(source.ContainerName(), c.container);
    EXPECT_EQ(source.CodecName(), c.codec);
  }
}

}  // namespace
}  // namespace stillreel
