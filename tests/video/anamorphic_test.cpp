// Video with non-square pixels comes out in its displayed shape: the file
// info, the stream's frame and every frame are the unsqueezed size, turned
// when the stream is rotated, and the fixture's disk comes out round, on the
// single and the planned path alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "video/frame_source.h"
#include "video/video_test_support.h"

namespace stillreel {
namespace {

using test_support::Fixture;

struct ShapeCase {
  const char* file;
  int32_t width, height;  // as shown
  bool codeReadable;      // the block code lies along the top (not turned)
};

const ShapeCase kShapes[] = {
    {"anamorphic.mkv", 1024, 576, true},
    {"anamorphic_rotated.mp4", 576, 1024, false},
};

void PrintTo(const ShapeCase& clip, std::ostream* out) { *out << clip.file; }

int32_t DibWidth(const uint8_t* dib) {
  BitmapInfoHeader header;
  std::memcpy(&header, dib, sizeof header);
  return header.biWidth;
}

int32_t DibHeight(const uint8_t* dib) {
  BitmapInfoHeader header;
  std::memcpy(&header, dib, sizeof header);
  return header.biHeight;
}

// The bounding box of the bright pixels: the disk, on frame 0 whose code band is all black.
struct Box {
  int64_t width = 0, height = 0;
};

Box BrightBox(const uint8_t* dib) {
  int64_t left = DibWidth(dib), right = -1, top = DibHeight(dib), bottom = -1;
  for (int64_t y = 0; y < DibHeight(dib); ++y) {
    for (int64_t x = 0; x < DibWidth(dib); ++x) {
      if (test_support::PixelAt(dib, x, y).g < 128) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  return right < 0 ? Box{} : Box{right - left + 1, bottom - top + 1};
}

class Anamorphic : public ::testing::TestWithParam<std::tuple<ShapeCase, bool>> {
 protected:
  const ShapeCase& Clip() const { return std::get<0>(GetParam()); }
  bool Planned() const { return std::get<1>(GetParam()); }
};

TEST_P(Anamorphic, FramesComeOutInTheDisplayedShape) {
  FrameSource source;
  AviFileInfo info;
  AviStreamInfo stream;
  ASSERT_TRUE(source.OpenFile(Fixture(Clip().file)) && source.GetVideoStream() && source.ReadFileInfo(info) &&
              source.ReadStreamInfo(stream));
  EXPECT_EQ(info.dwWidth, Clip().width);
  EXPECT_EQ(info.dwHeight, Clip().height);
  EXPECT_EQ(stream.rcFrame.right, Clip().width);
  EXPECT_EQ(stream.rcFrame.bottom, Clip().height);
  ASSERT_TRUE(source.OpenGetFrame(FrameSource::MakeFrameRequest(stream.rcFrame)));
  const std::vector<int64_t> asked = {0, 12, 24};
  if (Planned()) {
    ASSERT_TRUE(source.PlanFrames(asked));
  }
  for (int64_t k : asked) {
    const uint8_t* dib = source.GetFrame(k);
    ASSERT_NE(dib, nullptr) << "frame " << k;
    EXPECT_EQ(DibWidth(dib), Clip().width) << "frame " << k;
    EXPECT_EQ(DibHeight(dib), Clip().height) << "frame " << k;
    if (Clip().codeReadable) {
      EXPECT_EQ(test_support::ReadBlockCode(dib), k);
    }
    if (k != 0) continue;
    Box disk = BrightBox(dib);
    EXPECT_NEAR(disk.width, 400, 6) << "the disk's width";
    EXPECT_NEAR(disk.height, 400, 6) << "the disk's height";
    EXPECT_LE(std::abs(disk.width - disk.height), 4) << "the disk is not round";
  }
}

INSTANTIATE_TEST_SUITE_P(Clips, Anamorphic, ::testing::Combine(::testing::ValuesIn(kShapes), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<ShapeCase, bool>>& info) {
                           std::string name = std::get<0>(info.param).file;
                           name = name.substr(0, name.find('.'));
                           return name + (std::get<1>(info.param) ? "_Planned" : "_OneByOne");
                         });

// The unsqueezing is the bicubic scaling the command-line tool does with the
// same scaler flags.
TEST(Anamorphic, MatchesTheCommandLineToolsScaling) {
  FrameSource source;
  AviStreamInfo stream;
  ASSERT_TRUE(source.OpenFile(Fixture("anamorphic.mkv")) && source.GetVideoStream() &&
              source.ReadStreamInfo(stream) && source.OpenGetFrame(FrameSource::MakeFrameRequest(stream.rcFrame)));
  for (int64_t k : {3, 17}) {
    std::vector<uint8_t> oracle = test_support::OracleBgr(
        Fixture("anamorphic.mkv"), "select=eq(n\\," + std::to_string(k) +
                                       "),scale=1024:576:flags=bicubic+accurate_rnd+full_chroma_int+full_chroma_inp");
    ASSERT_FALSE(oracle.empty());
    EXPECT_GE(test_support::PsnrAgainst(source.GetFrame(k), oracle), 40.0) << "frame " << k;
  }
}

}  // namespace
}  // namespace stillreel
