#pragma once
// Turns decoded pictures into 24-bit packed DIBs: colours by the picture's
// matrix and range (see colour_setup.h), HDR tone-mapped to SDR (see
// tone_mapping.h), the stream's pixel shape and display
// rotation applied (see picture_shape.h), rows bottom-up and padded to 4
// bytes. The DIB buffer is reused from one picture to the next.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "common/ffmpeg/ffmpeg_handles.h"
#include "video/core/picture_shape.h"
#include "video/core/tone_mapping.h"

namespace stillreel {

class FrameConverter {
 public:
  // Square pixels, turned clockwise by this much.
  explicit FrameConverter(int clockwiseTurn) { shape_.turn = clockwiseTurn; }
  explicit FrameConverter(const PictureShape& shape) : shape_(shape) {}

  // The packed DIB of the picture, valid until the next call; null when the
  // picture cannot be converted (a size out of bounds, an unknown format).
  const uint8_t* Convert(const AVFrame& picture);
  int64_t DibBytes() const { return static_cast<int64_t>(dib_.size()); }
  // The DIB of the last Convert, moved out to the caller (the converter then
  // starts a fresh buffer).
  std::vector<uint8_t> TakeDib() { return std::exchange(dib_, {}); }

 private:
  bool ConvertToBgr(const AVFrame& picture, int64_t width);

  PictureShape shape_;
  std::unique_ptr<ToneMapper> toneMapper_;  // made at the first HDR picture
  ScaleContextPtr scaler_;
  std::vector<uint8_t> bgr_;  // top-down, unsqueezed, unturned
  std::vector<uint8_t> dib_;
};

}  // namespace stillreel
