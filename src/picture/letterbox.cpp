/*
 * Fills one target side, derives the other from the source's ratio and centres the result; source
 * and target heights must not be zero.
 */
#include "picture/letterbox.h"

#include "common/numbers.h"

namespace stillreel {

LetterboxRect FitLetterbox(int32_t sourceWidth, int32_t sourceHeight, int32_t targetWidth, int32_t targetHeight) {
  const double sourceRatio = static_cast<double>(sourceWidth) / sourceHeight;
  const double targetRatio = static_cast<double>(targetWidth) / targetHeight;
  LetterboxRect rect;
  // 1920x1080 into 400x400: 1 < 1.78, so w = 400, h = 225 and y = 87.5, rounded to 88.
  if (targetRatio < sourceRatio) {
    rect.w = targetWidth;
    rect.h = static_cast<int32_t>(RoundHalfEven(targetWidth / sourceRatio));
  } else {
    rect.w = static_cast<int32_t>(RoundHalfEven(targetHeight * sourceRatio));
    rect.h = targetHeight;
  }
  rect.x = static_cast<int32_t>(RoundHalfEven((targetWidth - rect.w) / 2.0));
  rect.y = static_cast<int32_t>(RoundHalfEven((targetHeight - rect.h) / 2.0));
  return rect;
}

}  // namespace stillreel
