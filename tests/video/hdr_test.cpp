// HDR video (PQ and HLG in BT.2020) is tone-mapped to SDR BT.709 at its
// reference white: the fixtures code the colour bars of an SDR master at the
// broadcast reference level (SDR white at 203 cd/m2, 1000 cd/m2 mastering
// display), with highlights above reference white, and the bars up to 75 %
// come back as mastered while the 100 % bars and the highlights keep their
// hues and stay below the top of the range, brighter the brighter they were
// coded; Dolby Vision profile 8.4 shows as its HLG base layer; a 10-bit SDR
// BT.709 clip passes untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "video/cie_colour.h"
#include "video/core/tone_mapping.h"
#include "video/frame_source.h"
#include "video/video_test_support.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/mastering_display_metadata.h>
}

namespace stillreel {
namespace {

using test_support::DeltaE2000;
using test_support::Fixture;
using test_support::HueDegrees;
using test_support::HueDistance;
using test_support::Lab;
using test_support::LabOf;
using test_support::Luma;
using test_support::Rgb;

constexpr int kBarSide = 40;
constexpr int kBarsPerRow = 8;
constexpr int kPictureWidth = kBarSide * kBarsPerRow;
constexpr int kPictureHeight = kBarSide * 3;
constexpr int kMasterBars = 16;  // the first two rows
constexpr int kBarCount = 24;

// The master of tools/make_fixtures.sh: 75 % bars, then 100 % bars and a
// 50 % grey. The third row holds highlights of these colours of the 100 %
// row at 2x to 4x reference white, which the master cannot hold.
const Rgb kMaster[kMasterBars] = {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0}, {191, 0, 191},
                                  {191, 0, 0},     {0, 0, 191},   {0, 0, 0},     {255, 255, 255}, {255, 255, 0},
                                  {0, 255, 255},   {0, 255, 0},   {255, 0, 255}, {255, 0, 0},     {0, 0, 255},
                                  {128, 128, 128}};
constexpr int kHighlightOf[kBarsPerRow] = {8, 8, 13, 11, 14, 9, 10, 12};  // the 100 % bar each highlight brightens
constexpr int kWhiteAt2x = 16, kWhiteAt4x = 17;

// The mean of the middle 16x16 pixels of each bar, from a DIB or from top-down BGR rows.
template <typename PixelAt>
std::vector<Rgb> Bars(PixelAt pixelAt) {
  std::vector<Rgb> bars;
  for (int i = 0; i < kBarCount; ++i) {
    const int x0 = (i % kBarsPerRow) * kBarSide + 12, y0 = (i / kBarsPerRow) * kBarSide + 12;
    Rgb sum;
    for (int y = y0; y < y0 + 16; ++y) {
      for (int x = x0; x < x0 + 16; ++x) {
        test_support::Bgr p = pixelAt(x, y);
        sum.r += p.r;
        sum.g += p.g;
        sum.b += p.b;
      }
    }
    bars.push_back({sum.r / 256, sum.g / 256, sum.b / 256});
  }
  return bars;
}

std::vector<Rgb> DibBars(const std::vector<uint8_t>& dib) {
  return Bars([&dib](int x, int y) { return test_support::PixelAt(dib.data(), x, y); });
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

double MeanMasterLuma(const Rgb* bars) {
  double sum = 0;
  for (int i = 0; i < kMasterBars; ++i) sum += Luma(bars[i]);
  return sum / kMasterBars;
}

double Brightest(const Rgb& c) { return std::max({c.r, c.g, c.b}); }

std::string Shown(const Rgb& c) {
  return "(" + std::to_string(std::lround(c.r)) + ", " + std::to_string(std::lround(c.g)) + ", " +
         std::to_string(std::lround(c.b)) + ")";
}

class HdrBars : public ::testing::TestWithParam<std::tuple<const char*, bool>> {
 protected:
  void SetUp() override {
    const std::vector<uint8_t> dib = Still(std::get<0>(GetParam()), std::get<1>(GetParam()));
    ASSERT_FALSE(dib.empty());
    bars_ = DibBars(dib);
  }
  std::vector<Rgb> bars_;
};

TEST_P(HdrBars, ContentUpToReferenceWhiteComesBackAsMastered) {
  const double master = MeanMasterLuma(kMaster), mapped = MeanMasterLuma(bars_.data());
  EXPECT_NEAR(mapped, master, 0.03 * master) << "mean luma of the master's bars";
  for (int i = 0; i < kBarsPerRow; ++i) {
    EXPECT_LE(DeltaE2000(LabOf(bars_[i]), LabOf(kMaster[i])), 5)
        << "75 % bar " << i << ": " << Shown(bars_[i]) << " for " << Shown(kMaster[i]);
  }
}

TEST_P(HdrBars, BrightPartsKeepTheirHuesAndStayBelowTheTop) {
  for (int i = kBarsPerRow; i < kBarCount; ++i) {
    const Rgb& master = i < kMasterBars ? kMaster[i] : kMaster[kHighlightOf[i - kMasterBars]];
    const Rgb& got = bars_[static_cast<size_t>(i)];
    const Lab want = LabOf(master);
    if (test_support::Chroma(want) > 10) {
      EXPECT_LE(HueDistance(HueDegrees(LabOf(got)), HueDegrees(want)), 5)
          << "bar " << i << ": " << Shown(got) << " for " << Shown(master);
    }
    for (double channel : {got.r, got.g, got.b}) EXPECT_LT(channel, 254.5) << "bar " << i << " clips: " << Shown(got);
  }
  // Rolled off, not cut: brighter in the source, brighter on the sheet.
  for (int i = kMasterBars; i < kBarCount; ++i) {
    const Rgb& base = bars_[static_cast<size_t>(kHighlightOf[i - kMasterBars])];
    EXPECT_GT(Brightest(bars_[static_cast<size_t>(i)]), Brightest(base) + 5) << "highlight " << i;
  }
  EXPECT_GT(Brightest(bars_[kWhiteAt4x]), Brightest(bars_[kWhiteAt2x]) + 1);
  // 100 % white keeps most of its brightness.
  EXPECT_GT(Luma(bars_[8]), 0.9 * 255);
}

// The same chain as the video layer's for these fully tagged pictures, as
// the FFmpeg command-line tool runs it.
TEST_P(HdrBars, MatchTheCommandLineToolWithTheSameFilters) {
  const std::vector<uint8_t> oracle = test_support::OracleBgr(
      Fixture(std::get<0>(GetParam())),
      "select=eq(n\\,0),zscale=t=linear:npl=203,format=gbrpf32le,zscale=p=bt709,"
      "tonemap=tonemap=mobius:param=0.7:desat=0:peak=4.9261,zscale=t=bt709:r=full,format=gbrp");
  ASSERT_EQ(oracle.size(), size_t{kPictureWidth} * kPictureHeight * 3);
  const std::vector<Rgb> theirs = Bars([&oracle](int x, int y) {
    const uint8_t* p = oracle.data() + (static_cast<size_t>(y) * kPictureWidth + static_cast<size_t>(x)) * 3;
    return test_support::Bgr{p[0], p[1], p[2]};
  });
  for (size_t i = 0; i < bars_.size(); ++i) {
    EXPECT_LE(std::fabs(bars_[i].r - theirs[i].r), 2) << "bar " << i << " red";
    EXPECT_LE(std::fabs(bars_[i].g - theirs[i].g), 2) << "bar " << i << " green";
    EXPECT_LE(std::fabs(bars_[i].b - theirs[i].b), 2) << "bar " << i << " blue";
  }
}

INSTANTIATE_TEST_SUITE_P(Transfers, HdrBars,
                         ::testing::Combine(::testing::Values("hdr_pq.mkv", "hdr_hlg.mkv", "dv_profile84.mp4"), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<const char*, bool>>& info) {
                           std::string name = std::get<0>(info.param);
                           return name.substr(0, name.find('.')) + (std::get<1>(info.param) ? "_Planned" : "_OneByOne");
                         });

// Only a profile 5 stream warns, in either container; its pictures are still
// handed out.
TEST(ToneMapping, DolbyVisionProfileFiveWarnsThatItsColoursAreApproximate) {
  const struct {
    const char* file;
    const char* warning;
  } cases[] = {
      {"dv_profile5.mp4", "colours are approximate: Dolby Vision profile 5"},
      {"dv_profile5.mkv", "colours are approximate: Dolby Vision profile 5"},
      {"dv_profile84.mp4", ""},
      {"hdr_pq.mkv", ""},
  };
  for (const auto& c : cases) {
    FrameSource source;
    ASSERT_TRUE(source.OpenFile(Fixture(c.file))) << c.file;
    ASSERT_TRUE(source.GetVideoStream()) << c.file;
    EXPECT_EQ(source.ColourWarning(), c.warning) << c.file;
    EXPECT_FALSE(Still(c.file, false).empty()) << c.file;
  }
}

// Tone mapping goes by the transfer, not the bit depth.
TEST(ToneMapping, TenBitSdrIsLeftAlone) {
  const std::vector<uint8_t> dib = Still("sdr10_709.mkv", false);
  ASSERT_FALSE(dib.empty());
  const std::vector<Rgb> got = DibBars(dib);
  for (int i = 0; i < kMasterBars; ++i) {
    EXPECT_NEAR(got[static_cast<size_t>(i)].r, kMaster[i].r, 3) << "bar " << i;
    EXPECT_NEAR(got[static_cast<size_t>(i)].g, kMaster[i].g, 3) << "bar " << i;
    EXPECT_NEAR(got[static_cast<size_t>(i)].b, kMaster[i].b, 3) << "bar " << i;
  }
}

FramePtr FlatTenBitPicture(uint16_t luma) {
  FramePtr picture = MakeFrame();
  picture->width = 64;
  picture->height = 64;
  picture->format = AV_PIX_FMT_YUV420P10LE;
  if (av_frame_get_buffer(picture.get(), 0) < 0) return nullptr;
  for (int plane = 0; plane < 3; ++plane) {
    const int side = plane == 0 ? 64 : 32;
    for (int y = 0; y < side; ++y) {
      auto* row = reinterpret_cast<uint16_t*>(picture->data[plane] + y * picture->linesize[plane]);
      for (int x = 0; x < side; ++x) row[x] = plane == 0 ? luma : 512;
    }
  }
  return picture;
}

// A picture tagged only with its transfer is taken as BT.2020 limited range
// and still maps; a PQ grey comes out a neutral grey.
TEST(ToneMapping, APictureTaggedOnlyWithItsTransferStillMaps) {
  FramePtr picture = FlatTenBitPicture(510);  // PQ 510: about 100 cd/m2, half reference white
  ASSERT_NE(picture, nullptr);
  picture->color_trc = AVCOL_TRC_SMPTE2084;
  ASSERT_TRUE(NeedsToneMapping(*picture));
  ToneMapper mapper;
  const AVFrame* mapped = mapper.Map(*picture);
  ASSERT_NE(mapped, nullptr);
  EXPECT_EQ(mapped->format, AV_PIX_FMT_GBRP);
  const int g = mapped->data[0][0], b = mapped->data[1][0], r = mapped->data[2][0];
  EXPECT_NEAR(g, 191, 6);  // the master's 75 % grey
  EXPECT_LE(std::abs(r - g), 2);
  EXPECT_LE(std::abs(b - g), 2);
}

// The source's peak: the mastering display's, else MaxCLL, else 1000 cd/m2.
TEST(ToneMapping, SourcePeakGoesByMasteringDisplayThenContentLightThenDefault) {
  struct Case {
    const char* what;
    int masteringPeak;  // -1: no mastering metadata; 0: metadata without luminance
    int maxCll;         // -1: no content light level
    double peak;
  };
  const Case cases[] = {
      {"both", 4000, 1000, 4000},
      {"mastering display alone", 600, -1, 600},
      {"mastering display without luminance", 0, 1500, 1500},
      {"content light alone", -1, 800, 800},
      {"a content light of 0", -1, 0, 1000},
      {"none", -1, -1, 1000},
  };
  for (const Case& c : cases) {
    FramePtr picture = MakeFrame();
    if (c.masteringPeak >= 0) {
      AVMasteringDisplayMetadata* display = av_mastering_display_metadata_create_side_data(picture.get());
      ASSERT_NE(display, nullptr);
      display->has_luminance = c.masteringPeak > 0;
      display->max_luminance = AVRational{c.masteringPeak * 10000, 10000};
      display->min_luminance = AVRational{50, 10000};
    }
    if (c.maxCll >= 0) {
      AVContentLightMetadata* light = av_content_light_metadata_create_side_data(picture.get());
      ASSERT_NE(light, nullptr);
      light->MaxCLL = static_cast<unsigned>(c.maxCll);
      light->MaxFALL = 100;
    }
    EXPECT_DOUBLE_EQ(SourcePeakLuminance(*picture), c.peak) << c.what;
  }
}

// The colour difference the bars are judged by, against pairs of Sharma, Wu
// and Dalal's published test data.
TEST(ToneMapping, ColourDifferenceMatchesPublishedValues) {
  struct Pair {
    Lab one, two;
    double difference;
  };
  const Pair pairs[] = {
      {{50, 2.6772, -79.7751}, {50, 0, -82.7485}, 2.0425},
      {{50, 2.5, 0}, {50, 0, -2.5}, 4.3065},
      {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
      {{22.7233, 20.0904, -46.694}, {23.0331, 14.973, -42.5619}, 2.0373},
  };
  for (const Pair& p : pairs) EXPECT_NEAR(DeltaE2000(p.one, p.two), p.difference, 1e-4);
}

}  // namespace
}  // namespace stillreel
