#pragma once
// Turns decoded pictures into 24-bit packed DIBs: colours by the picture's
// matrix and range (see colour_setup.h), the stream's display rotation
// applied, rows bottom-up and padded to 4 bytes. The DIB buffer is reused from
// one picture to the next.
#include <cstdint>
#include <utility>
#include <vector>

#include "common/ffmpeg/ffmpeg_handles.h"

namespace stillreel {

class FrameConverter {
 public:
  explicit FrameConverter(int clockwiseTurn) : turn_(clockwiseTurn) {}

  // The packed DIB of the picture, valid until the next call; null when the
  // picture cannot be converted (a size out of bounds, an unknown format).
  const uint8_t* Convert(const AVFrame& picture);
  int64_t DibBytes() const { return static_cast<int64_t>(dib_.size()); }
  // The DIB of the last Convert, moved out to the caller (the converter then
  // starts a fresh buffer).
  std::vector<uint8_t> TakeDib() { return std::exchange(dib_, {}); }

 private:
  bool ConvertToBgr(const AVFrame& picture);

  int turn_;
  ScaleContextPtr scaler_;
  std::vector<uint8_t> bgr_;  // top-down, unturned
  std::vector<uint8_t> dib_;
};

}  // namespace stillreel
