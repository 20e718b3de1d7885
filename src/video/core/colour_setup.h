#pragma once
// How a decoded picture's colours are read: which YUV matrix, which range, and
// the pixel format handed to the scaler (the deprecated full-range "yuvj"
// formats become their plain twins with the range set to full).
extern "C" {
#include <libavutil/pixfmt.h>
}

namespace stillreel {

struct ColourSetup {
  AVPixelFormat format = AV_PIX_FMT_NONE;
  int matrix = 0;  // one of swscale's SWS_CS_* values
  bool fullRange = false;
};

// Untagged video follows the usual size rule: BT.709 from 1280 pixels wide or
// above 576 lines, BT.601 below.
ColourSetup ChooseColourSetup(AVPixelFormat format, AVColorSpace space, AVColorRange range, int width,
                              int height);

}  // namespace stillreel
