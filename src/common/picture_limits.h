#pragma once
// The largest picture the program will make or load: every side at most
// kMaxPictureSide pixels and at most kMaxPicturePixels pixels in all (a 32-bit
// RGB picture of that size takes 1.6 GB). Sizes from files and settings are
// checked against these in 64-bit arithmetic before anything is allocated.
#include <cstdint>

namespace stillreel {

inline constexpr int64_t kMaxPictureSide = 32767;
inline constexpr int64_t kMaxPicturePixels = 400'000'000;
// WebP's own limit on a side; a larger picture takes another format.
inline constexpr int64_t kMaxWebpSide = 16383;
// 100 x 100 cells: far beyond any legible sheet, and a bound on the frames one job decodes.
inline constexpr int64_t kMaxSheetCells = 10000;

inline bool PictureSizeFits(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}

}  // namespace stillreel
