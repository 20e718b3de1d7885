/*
 * Sizes a bottom-up BGR frame in 64-bit steps, from padded row to whole image, and MakeBgrHeader
 * fills its header from the result.
 */
#include "video/core/packed_dib.h"

#include <limits>

namespace stillreel {

int64_t PaddedBgrRowBytes(int64_t width) {
  // Rounds up to the next multiple of 4: width 5 gives 15 bytes, 18 after the addition, 16 once
  // masked.
  return (width * kBytesPerBgrPixel + (kDibRowAlignment - 1)) & ~(kDibRowAlignment - 1);
}

bool FrameSizeAllowed(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kMaxFrameSide && height <= kMaxFrameSide;
}

std::optional<int32_t> BgrImageBytes(int64_t width, int64_t height) {
  constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
  if (width < 0 || height < 0 || width > kLimit / kBytesPerBgrPixel) return std::nullopt;
  int64_t row = PaddedBgrRowBytes(width);
  // Dividing the limit avoids an overflowing product; a zero height skips the division and yields
  // size 0.
  if (height != 0 && row > kLimit / height) return std::nullopt;
  return static_cast<int32_t>(row * height);
}

BitmapInfoHeader MakeBgrHeader(int64_t width, int64_t height) {
  BitmapInfoHeader header;
  header.biWidth = static_cast<int32_t>(width);
  header.biHeight = static_cast<int32_t>(height);
  header.biSizeImage = BgrImageBytes(width, height).value_or(0);
  return header;
}

}  // namespace stillreel
