/*
 * Reads a stream's display matrix as a clockwise quarter turn, then applies such a turn while
 * copying a BGR picture into a bottom-up block. The copy walks the turned picture and looks up the
 * source pixel for each place, so every output pixel is written once.
 */
#include "video/core/display_rotation.h"

#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/display.h>
}

namespace stillreel {
namespace {

constexpr int kQuarterTurn = 90;
constexpr int kFullTurn = 360;

// Where the pixel at (x, y) of the turned picture comes from.
void SourceOf(int turn, int64_t x, int64_t y, const BgrView& source, int64_t& sx, int64_t& sy) {
  switch (turn) {
    // For a 4x2 source turned by 90, the top-left output pixel (0, 0) comes from column 0, row 1:
    // the source's bottom-left.
    case 90: sx = y; sy = source.height - 1 - x; break;
    case 180: sx = source.width - 1 - x; sy = source.height - 1 - y; break;
    case 270: sx = source.width - 1 - y; sy = x; break;
    default: sx = x; sy = y; break;
  }
}

}  // namespace

int ClockwiseTurn(const AVStream& stream) {
  size_t size = 0;
  const uint8_t* matrix = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  if (!matrix || size < 9 * sizeof(int32_t)) return 0;
  double counterClockwise = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
  // A singular matrix has no angle and gives NaN, which lround cannot round to a defined value.
  if (std::isnan(counterClockwise)) return 0;
  long turn = std::lround(-counterClockwise);
  // C++'s remainder keeps the sign, so a counter-clockwise 90 arrives as -90 and becomes 270 here.
  turn = ((turn % kFullTurn) + kFullTurn) % kFullTurn;
  return turn % kQuarterTurn == 0 ? static_cast<int>(turn) : 0;
}

void TurnedSize(int turn, int64_t width, int64_t height, int64_t& shownWidth, int64_t& shownHeight) {
  bool sideways = turn == 90 || turn == 270;
  shownWidth = sideways ? height : width;
  shownHeight = sideways ? width : height;
}

void WriteTurnedBottomUp(const BgrView& source, int turn, uint8_t* dibBits, int64_t dibStride) {
  int64_t width = 0, height = 0;
  TurnedSize(turn, source.width, source.height, width, height);
  for (int64_t y = 0; y < height; ++y) {
    // Top row goes last; padding bytes past width * 3 stay untouched.
    uint8_t* row = dibBits + (height - 1 - y) * dibStride;
    if (turn == 0) {
      std::memcpy(row, source.data + y * source.stride, static_cast<size_t>(width * 3));
      continue;
    }
    for (int64_t x = 0; x < width; ++x) {
      int64_t sx = 0, sy = 0;
      SourceOf(turn, x, y, source, sx, sy);
      std::memcpy(row + x * 3, source.data + sy * source.stride + sx * 3, 3);
    }
  }
}

}  // namespace stillreel
