/*
 * Picks the pixel format, range and YUV matrix for reading a picture's colours. ChooseColourSetup
 * starts from the given format and range tag, lets the twin table override both, and takes the
 * matrix from MatrixFor, which falls back on the picture's size for a colour space it does not
 * list.
 */
#include "video/core/colour_setup.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace stillreel {
namespace {

constexpr int kHighDefinitionWidth = 1280;
constexpr int kStandardDefinitionMaxHeight = 576;

struct FullRangeTwin {
  AVPixelFormat full;
  AVPixelFormat plain;
};

constexpr FullRangeTwin kFullRangeTwins[] = {
    {AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV420P}, {AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUV422P},
    {AV_PIX_FMT_YUVJ444P, AV_PIX_FMT_YUV444P}, {AV_PIX_FMT_YUVJ440P, AV_PIX_FMT_YUV440P},
    {AV_PIX_FMT_YUVJ411P, AV_PIX_FMT_YUV411P},
};

int MatrixFor(AVColorSpace space, int width, int height) {
  switch (space) {
    case AVCOL_SPC_BT709: return SWS_CS_ITU709;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M: return SWS_CS_ITU601;
    case AVCOL_SPC_FCC: return SWS_CS_FCC;
    case AVCOL_SPC_SMPTE240M: return SWS_CS_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return SWS_CS_BT2020;
    default: break;
  }
  // Either test is enough: 1280x544 and 720x720 give BT.709, while 720x576 gives BT.601.
  bool highDefinition = width >= kHighDefinitionWidth || height > kStandardDefinitionMaxHeight;
  return highDefinition ? SWS_CS_ITU709 : SWS_CS_ITU601;
}

}  // namespace

ColourSetup ChooseColourSetup(AVPixelFormat format, AVColorSpace space, AVColorRange range, int width,
                              int height) {
  ColourSetup setup;
  setup.format = format;
  setup.fullRange = range == AVCOL_RANGE_JPEG;
  for (const FullRangeTwin& twin : kFullRangeTwins) {
    if (twin.full == format) {
      setup.format = twin.plain;
      // The format itself means full range, so it wins over a tag that says limited or nothing.
      setup.fullRange = true;
    }
  }
  setup.matrix = MatrixFor(space, width, height);
  return setup;
}

}  // namespace stillreel
