#pragma once
// Sizes of 24-bit packed DIBs: a 40-byte BITMAPINFOHEADER followed directly
// by BGR rows, bottom-up, each row padded to a multiple of 4 bytes. Sizes come
// from untrusted files, so every product is formed in 64 bits and a frame is
// refused when a side exceeds kMaxFrameSide.
#include <cstdint>
#include <optional>

#include "video/core/avi_types.h"

namespace stillreel {

inline constexpr int64_t kMaxFrameSide = 16384;
inline constexpr int64_t kBytesPerBgrPixel = 3;
inline constexpr int64_t kDibRowAlignment = 4;

// (width * 3 + 3) with the low two bits cleared.
int64_t PaddedBgrRowBytes(int64_t width);

// True for 1..kMaxFrameSide on each side (then every size fits 32 bits).
bool FrameSizeAllowed(int64_t width, int64_t height);

// The image size of a width x height frame, when it fits a 32-bit biSizeImage.
std::optional<int32_t> BgrImageBytes(int64_t width, int64_t height);

// The 24-bit BI_RGB bottom-up header for a frame of this size; biSizeImage is 0
// when the size does not fit 32 bits.
BitmapInfoHeader MakeBgrHeader(int64_t width, int64_t height);

}  // namespace stillreel
