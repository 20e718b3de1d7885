// HDR video (PQ and HLG in BT.2020) is tone-mapped to SDR BT.709: the
// fixtures code an SDR pattern as HDR, and its patches come back near the SDR
// source, with the contrast kept and no green or magenta cast, the same as
// the FFmpeg command-line tool's zscale and tonemap give; a 10-bit SDR
// BT.709 clip passes untouched.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "video/core/tone_mapping.h"
#include "video/frame_source.h"
#include "video/video_test_support.h"

extern "C" {
#include <libavutil/imgutils.h>
}

namespace stillreel {
namespace {

using test_support::Fixture;

constexpr int kPatchSide = 64;
constexpr int kPatchesPerRow = 6;
constexpr int kPatchCount = 12;
constexpr int kPictureWidth = kPatchSide * kPatchesPerRow;

struct Rgb {
  double r, g, b;
};

// The SDR pattern of tools/make_fixtures.sh: greys, skin tones, then red, green, blue.
const Rgb kSource[kPatchCount] = {{0x10, 0x10, 0x10}, {0x40, 0x40, 0x40}, {0x80, 0x80, 0x80}, {0xC0, 0xC0, 0xC0},
                                  {0xEB, 0xEB, 0xEB}, {0xF5, 0xD0, 0xB0}, {0xE0, 0xAC, 0x69}, {0xC6, 0x86, 0x42},
                                  {0x8D, 0x55, 0x24}, {0xC8, 0x1E, 0x28}, {0x28, 0xB4, 0x3C}, {0x1E, 0x32, 0xC8}};
constexpr int kGreys = 5;
constexpr int kGreysAndSkins = 9;

double Luma(const Rgb& c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }

// The mean of the middle 16x16 pixels of each patch, from a DIB or from top-down BGR rows.
template <typename PixelAt>
std::vector<Rgb> Patches(PixelAt pixelAt) {
  std::vector<Rgb> patches;
  for (int i = 0; i < kPatchCount; ++i) {
    int x0 = (i % kPatchesPerRow) * kPatchSide + 24, y0 = (i / kPatchesPerRow) * kPatchSide + 24;
    Rgb sum{0, 0, 0};
    for (int y = y0; y < y0 + 16; ++y) {
      for (int x = x0; x < x0 + 16; ++x) {
        test_support::Bgr p = pixelAt(x, y);
        sum.r += p.r;
        sum.g += p.g;
        sum.b += p.b;
      }
    }
    patches.push_back({sum.r / 256, sum.g / 256, sum.b / 256});
  }
  return patches;
}

std::vector<Rgb> DibPatches(const uint8_t* dib) {
  return Patches([dib](int x, int y) { return test_support::PixelAt(dib, x, y); });
}

// The still of frame 0 through a FrameSource, one by one or planned.
std::vector<uint8_t> Still(const std::string& file, bool planned) {
  FrameSource source;
  AviStreamInfo stream;
  if (!source.OpenFile(Fixture(file)) || !source.GetVideoStream() || !source.ReadStreamInfo(stream) ||
      !source.OpenGetFrame(FrameSource::MakeFrameRequest(stream.rcFrame)))
    return {};
  if (planned && !source.PlanFrames({0, 2, 4})) return {};
  return test_support::DibBytes(source.GetFrame(0));
}

struct LumaFigures {
  double mean = 0, spread = 0;  // over the greys and skin tones
};

LumaFigures Figures(const Rgb* patches) {
  LumaFigures figures;
  for (int i = 0; i < kGreysAndSkins; ++i) figures.mean += Luma(patches[i]) / kGreysAndSkins;
  for (int i = 0; i < kGreysAndSkins; ++i) figures.spread += std::pow(Luma(patches[i]) - figures.mean, 2);
  figures.spread = std::sqrt(figures.spread / kGreysAndSkins);
  return figures;
}

class HdrClips : public ::testing::TestWithParam<std::tuple<const char*, bool>> {
 protected:
  const char* File() const { return std::get<0>(GetParam()); }
  bool Planned() const { return std::get<1>(GetParam()); }
};

TEST_P(HdrClips, ComeBackNearTheSdrSource) {
  std::vector<uint8_t> dib = Still(File(), Planned());
  ASSERT_FALSE(dib.empty());
  std::vector<Rgb> got = DibPatches(dib.data());
  LumaFigures source = Figures(kSource), mapped = Figures(got.data());
  EXPECT_NEAR(mapped.mean, source.mean, 0.1 * source.mean) << "mean luma";
  EXPECT_GE(mapped.spread, 0.8 * source.spread) << "contrast of luma";
  EXPECT_LE(mapped.spread, 1.1 * source.spread) << "contrast of luma";
  for (int i = 0; i < kPatchCount; ++i) {
    const Rgb& c = got[static_cast<size_t>(i)];
    const Rgb& s = kSource[i];
    if (i < kGreys) {
      EXPECT_LE(std::fabs(c.r - c.g), 3) << "grey patch " << i << " is tinted";
      EXPECT_LE(std::fabs(c.b - c.g), 3) << "grey patch " << i << " is tinted";
    }
    // Green against the mean of red and blue moves no more than the others do.
    double greenShift = (c.g - s.g) - ((c.r - s.r) + (c.b - s.b)) / 2;
    EXPECT_LE(std::fabs(greenShift), 12) << "patch " << i << " turns green or magenta";
    for (double channel : {c.r, c.g, c.b}) {
      EXPECT_GT(channel, 0.5) << "patch " << i << " clips";
      EXPECT_LT(channel, 254.5) << "patch " << i << " clips";
    }
  }
}

// The same chain as the video layer's for a fully tagged picture.
TEST_P(HdrClips, MatchTheCommandLineToolWithTheSameFilters) {
  std::vector<uint8_t> dib = Still(File(), Planned());
  ASSERT_FALSE(dib.empty());
  std::vector<uint8_t> oracle = test_support::OracleBgr(
      Fixture(File()), "select=eq(n\\,0),zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,"
                       "tonemap=tonemap=mobius,zscale=t=bt709:r=full,format=gbrp");
  ASSERT_EQ(oracle.size(), size_t{kPictureWidth} * 2 * kPatchSide * 3);
  std::vector<Rgb> theirs = Patches([&oracle](int x, int y) {
    const uint8_t* p = oracle.data() + (static_cast<size_t>(y) * kPictureWidth + static_cast<size_t>(x)) * 3;
    return test_support::Bgr{p[0], p[1], p[2]};
  });
  std::vector<Rgb> ours = DibPatches(dib.data());
  for (size_t i = 0; i < ours.size(); ++i) {
    EXPECT_LE(std::fabs(ours[i].r - theirs[i].r), 4) << "patch " << i << " red";
    EXPECT_LE(std::fabs(ours[i].g - theirs[i].g), 4) << "patch " << i << " green";
    EXPECT_LE(std::fabs(ours[i].b - theirs[i].b), 4) << "patch " << i << " blue";
  }
}

INSTANTIATE_TEST_SUITE_P(Transfers, HdrClips,
                         ::testing::Combine(::testing::Values("hdr_pq.mkv", "hdr_hlg.mkv"), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<const char*, bool>>& info) {
                           std::string name = std::get<0>(info.param);
                           return name.substr(0, name.find('.')) + (std::get<1>(info.param) ? "_Planned" : "_OneByOne");
                         });

// Tone mapping goes by the transfer, not the bit depth.
TEST(ToneMapping, TenBitSdrIsLeftAlone) {
  std::vector<uint8_t> dib = Still("sdr10_709.mkv", false);
  ASSERT_FALSE(dib.empty());
  std::vector<Rgb> got = DibPatches(dib.data());
  for (int i = 0; i < kPatchCount; ++i) {
    EXPECT_NEAR(got[static_cast<size_t>(i)].r, kSource[i].r, 3) << "patch " << i;
    EXPECT_NEAR(got[static_cast<size_t>(i)].g, kSource[i].g, 3) << "patch " << i;
    EXPECT_NEAR(got[static_cast<size_t>(i)].b, kSource[i].b, 3) << "patch " << i;
  }
}

// A picture tagged only with its transfer is taken as BT.2020 limited range
// and still maps; a mid-grey PQ code comes out a neutral grey.
TEST(ToneMapping, APictureTaggedOnlyWithItsTransferStillMaps) {
  FramePtr picture = MakeFrame();
  picture->width = 64;
  picture->height = 64;
  picture->format = AV_PIX_FMT_YUV420P10LE;
  ASSERT_GE(av_frame_get_buffer(picture.get(), 0), 0);
  for (int plane = 0; plane < 3; ++plane) {
    int rows = plane == 0 ? 64 : 32, columns = plane == 0 ? 64 : 32;
    for (int y = 0; y < rows; ++y) {
      auto* row = reinterpret_cast<uint16_t*>(picture->data[plane] + y * picture->linesize[plane]);
      for (int x = 0; x < columns; ++x) row[x] = plane == 0 ? 400 : 512;  // PQ 400: about 40 cd/m2
    }
  }
  picture->color_trc = AVCOL_TRC_SMPTE2084;
  ASSERT_TRUE(NeedsToneMapping(*picture));
  ToneMapper mapper;
  const AVFrame* mapped = mapper.Map(*picture);
  ASSERT_NE(mapped, nullptr);
  EXPECT_EQ(mapped->format, AV_PIX_FMT_GBRP);
  const int g = mapped->data[0][0], b = mapped->data[1][0], r = mapped->data[2][0];
  EXPECT_GT(g, 120);
  EXPECT_LT(g, 200);
  EXPECT_LE(std::abs(r - g), 2);
  EXPECT_LE(std::abs(b - g), 2);
}

}  // namespace
}  // namespace stillreel
