/*
 * Measures how much a 24-bit frame shows, as the spread of its luma and its share of lit pixels,
 * and judges from the two whether it is blank. Both MeasureBlankness overloads check the format
 * and the size of the bits, then hand a plain view of the pixels to one shared loop, so both kinds
 * of frame are measured alike. Input that fails a check yields zero pixels, which IsBlank takes as
 * not blank.
 */
#include "sheet/blank_frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/standalone.h"
#include "video/core/avi_types.h"

namespace stillreel {
namespace {

// Every pixel of a cell; a frame at the video's own size is sampled on a
// grid of about this many pixels, which measures it as well.
constexpr int64_t kSamplesWanted = 65536;

struct Bgr24 {
  const uint8_t* bits = nullptr;
  int32_t width = 0;
  int32_t height = 0;  // rows stored bottom-up
};

// Rows are padded to 4 bytes: a width of 5 needs 15 bytes and takes 16.
int64_t StrideOf(int32_t width) { return (int64_t{width} * 3 + 3) / 4 * 4; }

// The picture's own rectangle in the frame: where the fit placed it.
LetterboxRect PictureArea(const Bgr24& frame, int32_t videoWidth, int32_t videoHeight) {
  if (videoWidth <= 0 || videoHeight <= 0) return {0, 0, frame.width, frame.height};
  LetterboxRect area = FitLetterbox(videoWidth, videoHeight, frame.width, frame.height);
  if (area.w <= 0 || area.h <= 0) return {0, 0, frame.width, frame.height};
  return area;
}

Blankness Measure(const Bgr24& frame, int32_t videoWidth, int32_t videoHeight) {
  Blankness measure;
  if (!frame.bits || frame.width <= 0 || frame.height <= 0) return measure;
  const LetterboxRect area = PictureArea(frame, videoWidth, videoHeight);
  const int64_t stride = StrideOf(frame.width);
  const double ratio = static_cast<double>(int64_t{area.w} * area.h) / kSamplesWanted;
  // The step applies to both axes, hence the root: an area of 1920 x 1080 is 31.6 times the wanted
  // count, so the step is 6 and 320 x 180 = 57600 pixels are read.
  const int32_t step = ratio > 1 ? static_cast<int32_t>(std::ceil(std::sqrt(ratio))) : 1;
  double sum = 0;
  double squares = 0;
  int64_t lit = 0;
  for (int32_t y = area.y; y < area.y + area.h; y += step) {
    const uint8_t* row = frame.bits + stride * (frame.height - 1 - y);
    for (int32_t x = area.x; x < area.x + area.w; x += step) {
      const uint8_t* pixel = row + int64_t{x} * 3;  // blue, green, red
      const int luma = (77 * pixel[2] + 150 * pixel[1] + 29 * pixel[0]) >> 8;
      sum += luma;
      squares += double{1} * luma * luma;
      lit += luma >= kNearBlackLuma ? 1 : 0;
      ++measure.pixels;
    }
  }
  if (measure.pixels == 0) return measure;
  const double count = static_cast<double>(measure.pixels);
  const double mean = sum / count;
  // Rounding can leave a flat picture's variance just below zero, where the root would be NaN.
  measure.spread = std::sqrt(std::max(0.0, squares / count - mean * mean));
  measure.litShare = static_cast<double>(lit) / count;
  return measure;
}

}  // namespace

Blankness MeasureBlankness(const uint8_t* packedDib, int32_t videoWidth, int32_t videoHeight) {
  if (!packedDib) return {};
  BitmapInfoHeader header;
  std::memcpy(&header, packedDib, sizeof header);
  // A header that states a biSizeImage of 0, or a negative height, measures nothing.
  if (header.biSize < static_cast<int32_t>(sizeof header) || header.biBitCount != 24 || header.biCompression != 0 ||
      header.biWidth <= 0 || header.biHeight <= 0 || header.biSizeImage < StrideOf(header.biWidth) * header.biHeight)
    return {};
  return Measure({packedDib + header.biSize, header.biWidth, header.biHeight}, videoWidth, videoHeight);
}

Blankness MeasureBlankness(const clsDIB& frame, int32_t videoWidth, int32_t videoHeight) {
  if (frame.BitCount() != 24 || frame.Compression() != 0 || frame.Width() <= 0 || frame.Height() <= 0 ||
      frame.SizeImage() < StrideOf(frame.Width()) * frame.Height())
    return {};
  return Measure({frame.PointerToBits(), frame.Width(), frame.Height()}, videoWidth, videoHeight);
}

bool IsBlank(const Blankness& measure) {
  // Either test is enough: 50 lit samples among 57600 are a share of 0.00087, blank whatever the
  // spread.
  return measure.pixels > 0 && (measure.spread < kBlankSpread || measure.litShare < kBlankLitShare);
}

}  // namespace stillreel
