#include "video/core/tone_mapping.h"

namespace stillreel {
namespace {

// Linear light 1.0 is this many cd/m2: SDR reference white.
constexpr int kNominalPeakLuminance = 100;

}  // namespace

bool NeedsToneMapping(const AVFrame& picture) {
  return picture.color_trc == AVCOL_TRC_SMPTE2084 || picture.color_trc == AVCOL_TRC_ARIB_STD_B67;
}

std::string ToneMappingChain(const AVFrame& picture) {
  // zscale reads every tag the picture carries; only missing ones are given.
  // Untagged primaries are also tagged on the way out, for the next step to
  // convert from.
  std::string input;
  if (picture.color_primaries == AVCOL_PRI_UNSPECIFIED) input += ":pin=bt2020:p=bt2020";
  if (picture.colorspace == AVCOL_SPC_UNSPECIFIED) input += ":min=bt2020nc";
  if (picture.color_range == AVCOL_RANGE_UNSPECIFIED) input += ":rin=limited";
  return "zscale=t=linear:npl=" + std::to_string(kNominalPeakLuminance) + input +
         ",format=gbrpf32le,zscale=p=bt709,tonemap=tonemap=mobius,zscale=t=bt709:r=full,format=gbrp";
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
