#pragma once
// Where the frames of a grid come from: N evenly spaced frames over L frames,
// at x = L / (N + 1) * i (divided first, in double precision). The frame taken
// is x rounded to nearest with ties to even; its label's time is x rounded
// down, so a label can name the frame just before the one shown.
#include <cmath>
#include <cstdint>

#include "common/numbers.h"

namespace stillreel {

struct GridPosition {
  int64_t frameIndex = 0;
  int32_t stamp = 0;
};

inline GridPosition GridFramePosition(int32_t length, int64_t divisor, int64_t i) {
  const double x = static_cast<double>(length) / static_cast<double>(divisor) * static_cast<double>(i);
  return {RoundHalfEven(x), static_cast<int32_t>(std::floor(x))};
}

}  // namespace stillreel
