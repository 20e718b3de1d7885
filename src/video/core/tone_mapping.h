#pragma once
// HDR pictures (the PQ or HLG transfer) become SDR BT.709 RGB before they are
// turned into DIBs. They are decoded to linear light with HDR reference white
// (203 cd/m2, where the broadcast levels put graphics white and SDR content)
// at 1.0, moved to BT.709 primaries, and the highlights above the curve's
// knee rolled off by the Mobius curve towards the source's peak. The curve
// scales the three channels of a pixel alike and nothing is desaturated, so
// hues stay as they are and no channel clips on its own; below the knee
// tones pass untouched, so SDR-range content comes back as it was mastered.
// Whether a picture is HDR goes by its transfer characteristic alone: a
// 10-bit BT.709 or BT.2020 SDR picture passes untouched.
#include <string>

#include "common/ffmpeg/ffmpeg_handles.h"
#include "video/core/filter_graph.h"

namespace stillreel {

// Reference white, where linear light is 1.0 (ITU-R BT.2408).
inline constexpr double kHdrReferenceWhite = 203.0;

bool NeedsToneMapping(const AVFrame& picture);

// The brightest the picture's source may be, in cd/m2: the mastering
// display's maximum luminance where the picture carries it, else the content's
// maximum light level (MaxCLL), else 1000.
double SourcePeakLuminance(const AVFrame& picture);

// The filter chain for a picture: its own colour tags, with BT.2020 and
// limited range taken for the ones it leaves unspecified. Ends in 8-bit
// planar RGB (gbrp).
std::string ToneMappingChain(const AVFrame& picture);

class ToneMapper {
 public:
  // The SDR picture, valid until the next call; null when the filters are
  // missing or refuse the picture.
  const AVFrame* Map(const AVFrame& picture);

 private:
  FilterGraph graph_;
  std::string chain_;  // the graph's chain
  FramePtr mapped_ = MakeFrame();
};

}  // namespace stillreel
