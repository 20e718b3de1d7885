// Colours come back right whatever the stream's matrix, range and bit depth:
// patches of known RGB, coded losslessly by the fixture script, are read
// within 3 levels per channel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "video/frame_source.h"
#include "video/video_test_support.h"

namespace stillreel {
namespace {

constexpr int kPatchSide = 64;
constexpr int kPatchesPerRow = 4;
constexpr int kTolerance = 3;

struct Rgb {
  int r, g, b;
};

// The patch colours of tools/make_fixtures.sh, left to right, top row first.
const Rgb kPatches[] = {{0xC8, 0x1E, 0x28}, {0x28, 0xB4, 0x3C}, {0x1E, 0x32, 0xC8}, {0x80, 0x80, 0x80},
                        {0xF0, 0xF0, 0xF0}, {0x10, 0x10, 0x10}, {0xE6, 0xC8, 0x32}, {0x8C, 0x3C, 0xA0}};

class ColourPatches : public ::testing::TestWithParam<const char*> {};

TEST_P(ColourPatches, ComeBackWithinThreeLevels) {
  FrameSource source;
  ASSERT_TRUE(source.OpenFile(test_support::Fixture(GetParam())) && source.GetVideoStream() &&
              source.OpenGetFrameBestDisplayFormat());
  const uint8_t* dib = source.GetFrame(0);
  ASSERT_NE(dib, nullptr);
  for (int i = 0; i < 8; ++i) {
    int x = (i % kPatchesPerRow) * kPatchSide + kPatchSide / 2;
    int y = (i / kPatchesPerRow) * kPatchSide + kPatchSide / 2;
    test_support::Bgr got = test_support::PixelAt(dib, x, y);
    const Rgb& want = kPatches[i];
    EXPECT_LE(std::abs(got.r - want.r), kTolerance) << "patch " << i << " red " << got.r << " for " << want.r;
    EXPECT_LE(std::abs(got.g - want.g), kTolerance) << "patch " << i << " green " << got.g << " for " << want.g;
    EXPECT_LE(std::abs(got.b - want.b), kTolerance) << "patch " << i << " blue " << got.b << " for " << want.b;
  }
}

INSTANTIATE_TEST_SUITE_P(Codings, ColourPatches,
                         ::testing::Values("colour_601.mkv", "colour_709.mkv", "colour_full.mkv", "colour_10bit.mkv"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace stillreel
