#pragma once
// Whether a frame is worth a cell: a frame with nothing on it (black, one
// flat colour, a white flash) is blank. Measured on the frame at the cell
// size, inside the picture's own rectangle (the letterbox bars left out), on
// the luma of each pixel, Y = (77 R + 150 G + 29 B) / 256:
//   spread      the standard deviation of Y, in levels of 0..255;
//   lit share   the share of pixels with Y of kNearBlackLuma or more.
// A frame is blank when its spread is below kBlankSpread (a flat picture of
// any colour: noise and compression stay far below it, while a few lines of
// text or a dark scene's detail rise above it), or when its lit share is
// below kBlankLitShare (a noisy fade to black, whose grain may spread, while
// one short line of credits lights several pixels in a thousand).
#include <cstdint>

#include "video/dib_record.h"

namespace stillreel {

inline constexpr double kBlankSpread = 6.0;
inline constexpr int kNearBlackLuma = 24;
inline constexpr double kBlankLitShare = 0.001;

struct Blankness {
  double spread = 0;    // standard deviation of luma
  double litShare = 0;  // share of pixels at kNearBlackLuma or brighter
  int64_t pixels = 0;   // the pixels measured
};

// The measure of a 24-bit bottom-up packed DIB (header and bits) of a video
// whose displayed size is videoWidth x videoHeight (0 x 0: the whole frame
// counts). A DIB that is not 24-bit and uncompressed measures no pixels.
Blankness MeasureBlankness(const uint8_t* packedDib, int32_t videoWidth, int32_t videoHeight);
Blankness MeasureBlankness(const clsDIB& frame, int32_t videoWidth, int32_t videoHeight);

// False for a measure of no pixels: what cannot be measured is left alone.
bool IsBlank(const Blankness& measure);

}  // namespace stillreel
