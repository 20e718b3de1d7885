#pragma once
// Where a picture of one size goes inside a target of another when its aspect
// ratio is kept: as wide or as tall as the target, centred, the rest left to
// the background.
#include <cstdint>

namespace stillreel {

struct LetterboxRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t w = 0;
  int32_t h = 0;
  bool operator==(const LetterboxRect&) const = default;
};

// Ratios and quotients in double precision, each rounded to the nearest whole
// number with halves to even. A target narrower than the source (in ratio)
// keeps the target's width; otherwise, ties included, the target's height.
// Every size must be above zero; the result may still be empty (w or h 0) for
// a very thin source, which callers treat as a picture that cannot be fitted.
LetterboxRect FitLetterbox(int32_t sourceWidth, int32_t sourceHeight, int32_t targetWidth, int32_t targetHeight);

}  // namespace stillreel
