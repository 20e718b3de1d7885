#pragma once
// HDR pictures (the PQ or HLG transfer) become SDR BT.709 RGB before they are
// turned into DIBs: decoded to linear light with SDR white at 100 cd/m2, moved
// to BT.709 primaries, and the highlights compressed by the Mobius curve,
// which keeps the tones below its knee as they are and rolls off only above
// it, so SDR-range content keeps its brightness and contrast. Whether a
// picture is HDR goes by its transfer characteristic alone: a 10-bit BT.709
// or BT.2020 SDR picture passes untouched.
#include <string>

#include "common/ffmpeg/ffmpeg_handles.h"
#include "video/core/filter_graph.h"

namespace stillreel {

bool NeedsToneMapping(const AVFrame& picture);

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
