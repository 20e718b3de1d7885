// Interlaced video comes out deinterlaced: each frame is the picture the
// FFmpeg command-line tool's bwdif (one frame out per frame in, interlaced
// frames only) gives for that frame, on the single and the planned path,
// whatever order the frames are asked in.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "video/frame_source.h"
#include "video/video_test_support.h"

namespace stillreel {
namespace {

using test_support::Fixture;

constexpr const char* kClip = "interlaced.mkv";
constexpr int64_t kFrames = 50;

bool OpenClip(FrameSource& source) {
  AviStreamInfo stream;
  return source.OpenFile(Fixture(kClip)) && source.GetVideoStream() && source.ReadStreamInfo(stream) &&
         source.OpenGetFrame(FrameSource::MakeFrameRequest(stream.rcFrame));
}

std::vector<uint8_t> OracleFrame(int64_t k) {
  return test_support::OracleBgr(Fixture(kClip), "bwdif=mode=send_frame:deint=interlaced,select=eq(n\\," + std::to_string(k) +
                                             "),scale=flags=bicubic+accurate_rnd+full_chroma_int+full_chroma_inp");
}

class Interlaced : public ::testing::TestWithParam<bool> {};

TEST_P(Interlaced, FramesAreTheCommandLineToolsDeinterlacedFrames) {
  FrameSource source;
  ASSERT_TRUE(OpenClip(source));
  // The first and last frames have one neighbour only; 10 and 11 follow each other.
  const std::vector<int64_t> asked = {0, 1, 10, 11, 25, kFrames - 2, kFrames - 1};
  if (GetParam()) {
    ASSERT_TRUE(source.PlanFrames(asked));
  }
  for (int64_t k : asked) {
    const uint8_t* dib = source.GetFrame(k);
    ASSERT_NE(dib, nullptr) << "frame " << k;
    EXPECT_EQ(test_support::ReadBlockCode(dib), k);
    std::vector<uint8_t> oracle = OracleFrame(k);
    ASSERT_FALSE(oracle.empty());
    EXPECT_GE(test_support::PsnrAgainst(dib, oracle), 40.0) << "frame " << k;
  }
  EXPECT_EQ(source.GetFrame(kFrames), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Paths, Interlaced, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Planned" : "OneByOne");
                         });

// A still taken by time is deinterlaced as well, and every frame reports its
// own time, not that of the neighbour read after it.
TEST(Interlaced, StillsByTimeAreDeinterlacedAndEveryFrameKeepsItsOwnTime) {
  FrameSource source;
  ASSERT_TRUE(OpenClip(source));
  StreamTimes times;
  ASSERT_TRUE(source.ReadStreamTimes(times));
  ASSERT_GT(times.scale, 0);
  for (int32_t seconds : {0, 1}) {
    const int64_t k = int64_t{seconds} * times.rate / times.scale;
    const uint8_t* dib = source.GetFrameShownAt(StreamTime{seconds, 1, 1});
    ASSERT_NE(dib, nullptr) << seconds << " s";
    EXPECT_EQ(test_support::ReadBlockCode(dib), k);
    EXPECT_GE(test_support::PsnrAgainst(dib, OracleFrame(k)), 40.0) << seconds << " s";
    StreamTime time;
    ASSERT_TRUE(source.ReadFrameTime(time));
    EXPECT_EQ(time.ticks * time.timeBaseNum, int64_t{seconds} * time.timeBaseDen);
  }
  for (int64_t k : {5, 6, 20}) {
    ASSERT_NE(source.GetFrame(k), nullptr);
    StreamTime time;
    ASSERT_TRUE(source.ReadFrameTime(time));
    EXPECT_EQ(time.ticks * time.timeBaseNum * times.rate, k * time.timeBaseDen * times.scale) << "frame " << k;
  }
}

// The frames kept from one fetch for the next never change what a fetch gives.
TEST(Interlaced, TheOrderOfTheFetchesDoesNotMatter) {
  FrameSource inOrder;
  ASSERT_TRUE(OpenClip(inOrder));
  std::map<int64_t, std::vector<uint8_t>> expected;
  for (int64_t k = 28; k <= 32; ++k) expected[k] = test_support::DibBytes(inOrder.GetFrame(k));
  FrameSource shuffled;
  ASSERT_TRUE(OpenClip(shuffled));
  for (int64_t k : {30, 29, 31, 32, 28, 30, 30}) {
    EXPECT_TRUE(test_support::DibBytes(shuffled.GetFrame(k)) == expected[k]) << "frame " << k;
  }
}

}  // namespace
}  // namespace stillreel
