#pragma once
// Where the frames of a grid come from: N evenly spaced frames over L frames,
// at x = L / (N + 1) * i (divided first, in double precision), rounded to
// nearest with ties to even, and never past the last frame: a clip shorter
// than its grid (L < (N + 1) / 2) would round its last slots to L, so they
// show frame L - 1 and neighbouring cells may repeat a frame. Each cell is
// labelled with the time of the frame it shows, which the video layer reports.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/numbers.h"

namespace stillreel {

struct GridPosition {
  int64_t frameIndex = 0;
};

inline GridPosition GridFramePosition(int32_t length, int64_t divisor, int64_t i) {
  const double x = static_cast<double>(length) / static_cast<double>(divisor) * static_cast<double>(i);
  const int64_t index = RoundHalfEven(x);
  return {length > 0 ? std::min<int64_t>(index, int64_t{length} - 1) : index};
}

}  // namespace stillreel
