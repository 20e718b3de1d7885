#include "video/core/tone_mapping.h"

#include <algorithm>
#include <charconv>

extern "C" {
#include <libavutil/mastering_display_metadata.h>
}

namespace stillreel {
namespace {

// Where the Mobius curve leaves linear, as a share of SDR white: the 75 %
// bars (about 0.5 in linear light) and everything darker pass untouched,
// 100 % white comes out at about 94 % (239 of 255), and the highlights up to
// the source's peak share the rest in order.
constexpr double kCurveKnee = 0.7;
constexpr double kDefaultPeakLuminance = 1000.0;

// A decimal text of the value for the chain, with a point whatever the locale.
std::string Decimal(double value) {
  char text[32];
  auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 4);
  return std::string(text, written.ptr);
}

}  // namespace

bool NeedsToneMapping(const AVFrame& picture) {
  return picture.color_trc == AVCOL_TRC_SMPTE2084 || picture.color_trc == AVCOL_TRC_ARIB_STD_B67;
}

double SourcePeakLuminance(const AVFrame& picture) {
  if (const AVFrameSideData* mastering = av_frame_get_side_data(&picture, AV_FRAME_DATA_MASTERING_DISPLAY_METADATA)) {
    const auto* display = reinterpret_cast<const AVMasteringDisplayMetadata*>(mastering->data);
    if (display->has_luminance && display->max_luminance.den != 0 && av_q2d(display->max_luminance) > 0)
      return av_q2d(display->max_luminance);
  }
  if (const AVFrameSideData* level = av_frame_get_side_data(&picture, AV_FRAME_DATA_CONTENT_LIGHT_LEVEL)) {
    const auto* light = reinterpret_cast<const AVContentLightMetadata*>(level->data);
    if (light->MaxCLL > 0) return light->MaxCLL;
  }
  return kDefaultPeakLuminance;
}

std::string ToneMappingChain(const AVFrame& picture) {
  // zscale reads every tag the picture carries; only missing ones are given.
  // Untagged primaries are also tagged on the way out, for the next step to
  // convert from.
  std::string input;
  if (picture.color_primaries == AVCOL_PRI_UNSPECIFIED) input += ":pin=bt2020:p=bt2020";
  if (picture.colorspace == AVCOL_SPC_UNSPECIFIED) input += ":min=bt2020nc";
  if (picture.color_range == AVCOL_RANGE_UNSPECIFIED) input += ":rin=limited";
  // A source no brighter than reference white has nothing to roll off.
  const double peak = std::max(SourcePeakLuminance(picture) / kHdrReferenceWhite, 1.0);
  return "zscale=t=linear:npl=" + Decimal(kHdrReferenceWhite) + input +
         ",format=gbrpf32le,zscale=p=bt709,tonemap=tonemap=mobius:param=" + Decimal(kCurveKnee) +
         ":desat=0:peak=" + Decimal(peak) + ",zscale=t=bt709:r=full,format=gbrp";
}

const AVFrame* ToneMapper::Map(const AVFrame& picture) {
  std::string chain = ToneMappingChain(picture);
  if (!graph_.Fits(picture) || chain != chain_) {
    chain_ = chain;
    if (!graph_.Build(picture, chain_, 0)) return nullptr;
  }
  if (!graph_.Push(picture) || !graph_.Pull(*mapped_)) {
    graph_ = FilterGraph{};  // a graph that failed once starts afresh on the next picture
    return nullptr;
  }
  return mapped_.get();
}

}  // namespace stillreel
