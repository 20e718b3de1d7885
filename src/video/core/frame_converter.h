#pragma once
// Turns decoded pictures into 24-bit packed DIBs: colours by the picture's
// matrix and range (see colour_setup.h), HDR tone-mapped to SDR (see
// tone_mapping.h), the stream's pixel shape and display
// rotation applied (see picture_shape.h), rows bottom-up and padded to 4
// bytes. The DIB buffer is reused from one picture to the next.
//
// Given a cell size, each picture leaves at that size instead: fitted with its
// displayed aspect kept (common/standalone.h's FitLetterbox) on black, in one
// bicubic scale from the decoded picture, so a sheet's cells never exist at
// the video's own size.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "common/ffmpeg/ffmpeg_handles.h"
#include "video/core/picture_shape.h"
#include "video/core/tone_mapping.h"

namespace stillreel {

// The size every picture of a converter leaves at; 0 x 0: the displayed size.
struct CellSize {
  int64_t width = 0;
  int64_t height = 0;
  bool IsSet() const { return width > 0 && height > 0; }
};

class FrameConverter {
 public:
  // Square pixels, turned clockwise by this much.
  explicit FrameConverter(int clockwiseTurn) { shape_.turn = clockwiseTurn; }
  explicit FrameConverter(const PictureShape& shape, CellSize cell = {}) : shape_(shape), cell_(cell) {}

  // The packed DIB of the picture, valid until the next call; null when the
  // picture cannot be converted (a size out of bounds, an unknown format).
  const uint8_t* Convert(const AVFrame& picture);
  // The DIB of the last Convert, moved out to the caller (the converter then
  // starts a fresh buffer).
  std::vector<uint8_t> TakeDib() { return std::exchange(dib_, {}); }

 private:
  bool ConvertToBgr(const AVFrame& picture, int64_t width, int64_t height);
  const uint8_t* ConvertToCell(const AVFrame& picture, int64_t unsqueezed);

  PictureShape shape_;
  CellSize cell_;
  std::unique_ptr<ToneMapper> toneMapper_;  // made at the first HDR picture
  ScaleContextPtr scaler_;
  std::vector<uint8_t> bgr_;  // top-down, unsqueezed (or scaled to the cell), unturned
  std::vector<uint8_t> dib_;
};

}  // namespace stillreel
