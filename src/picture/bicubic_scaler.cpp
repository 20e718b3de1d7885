/*
 * Draws a picture into a rectangle of another, resampled one colour channel at a time.
 * DrawScaledBicubic splits the source into three GrayPlane buffers, runs the same scaler from the
 * ImagingToken over each, and merges the results into the target; a picture already of the right
 * size is copied instead. The target is written only by the last step, so a failed call leaves it
 * as it was.
 */
#include "picture/bicubic_scaler.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include "common/ffmpeg/ffmpeg_handles.h"

namespace stillreel {
namespace {

// Row starts aligned for the scaler's vector code, and a tail it may read past
// the last pixel without leaving the buffer.
constexpr int64_t kPlaneAlignment = 64;
constexpr int64_t kPlaneTailBytes = 64;
constexpr int kChannels = 3;

// One 8-bit channel of a picture, rows top-down, each kPlaneAlignment-aligned.
class GrayPlane {
 public:
  // The width is rounded up to a multiple of the alignment: 100 pixels give (100 + 63) / 64 * 64 =
  // 128 bytes a row.
  GrayPlane(int width, int height)
      : stride_((width + kPlaneAlignment - 1) / kPlaneAlignment * kPlaneAlignment),
        data_(static_cast<uint8_t*>(av_malloc(static_cast<size_t>(stride_ * height + kPlaneTailBytes)))) {}

  // av_malloc returns null when memory runs out, so this must be asked before a row is touched.
  bool IsValid() const { return data_ != nullptr; }
  uint8_t* Row(int y) { return data_.get() + stride_ * y; }
  uint8_t* Data() { return data_.get(); }
  int Stride() const { return static_cast<int>(stride_); }

 private:
  // Must stay declared before data_: members are initialised in this order, and the size of the
  // allocation is computed from the stride.
  int64_t stride_;
  AvMemoryPtr data_;
};

using Planes = std::array<GrayPlane, kChannels>;

Planes MakePlanes(int width, int height) {
  return {GrayPlane(width, height), GrayPlane(width, height), GrayPlane(width, height)};
}

bool AllValid(const Planes& planes) {
  for (const GrayPlane& plane : planes)
    if (!plane.IsValid()) return false;
  return true;
}

void SplitChannels(const QImage& source, Planes& planes) {
  for (int y = 0; y < source.height(); ++y) {
    // Each row is read as 32-bit QRgb values, so the source must be in a format stored that way.
    // Alpha is not carried over.
    const auto* pixels = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    uint8_t* red = planes[0].Row(y);
    uint8_t* green = planes[1].Row(y);
    uint8_t* blue = planes[2].Row(y);
    for (int x = 0; x < source.width(); ++x) {
      red[x] = static_cast<uint8_t>(qRed(pixels[x]));
      green[x] = static_cast<uint8_t>(qGreen(pixels[x]));
      blue[x] = static_cast<uint8_t>(qBlue(pixels[x]));
    }
  }
}

void MergeChannels(Planes& planes, QImage& target, const LetterboxRect& into) {
  for (int y = 0; y < into.h; ++y) {
    // The planes start at 0,0 while the target is offset by into, which must lie wholly inside it,
    // as nothing here clips.
    auto* pixels = reinterpret_cast<QRgb*>(target.scanLine(into.y + y)) + into.x;
    const uint8_t* red = planes[0].Row(y);
    const uint8_t* green = planes[1].Row(y);
    const uint8_t* blue = planes[2].Row(y);
    // qRgb sets alpha to 255, so scaled pixels come out opaque.
    for (int x = 0; x < into.w; ++x) pixels[x] = qRgb(red[x], green[x], blue[x]);
  }
}

// Copies raw bytes, so source and target must share one 32-bit pixel layout.
void CopyUnscaled(const QImage& source, QImage& target, const LetterboxRect& into) {
  const auto rowBytes = static_cast<size_t>(into.w) * sizeof(QRgb);
  for (int y = 0; y < into.h; ++y)
    std::copy_n(source.constScanLine(y), rowBytes, target.scanLine(into.y + y) + into.x * sizeof(QRgb));
}

}  // namespace

bool DrawScaledBicubic(const QImage& source, QImage& target, const LetterboxRect& into, ImagingToken& token) {
  if (into.w == source.width() && into.h == source.height()) {
    CopyUnscaled(source, target, into);
    return true;
  }
  SwsContext* scaler = token.PlaneScaler(source.width(), source.height(), into.w, into.h);
  if (!scaler) return false;
  Planes sourcePlanes = MakePlanes(source.width(), source.height());
  Planes targetPlanes = MakePlanes(into.w, into.h);
  // All six buffers are checked before the first is filled.
  if (!AllValid(sourcePlanes) || !AllValid(targetPlanes)) return false;

  SplitChannels(source, sourcePlanes);
  for (int channel = 0; channel < kChannels; ++channel) {
    // sws_scale takes arrays of planes and strides; a grey picture has one of each.
    const uint8_t* sourceData[] = {sourcePlanes[channel].Data()};
    const int sourceStride[] = {sourcePlanes[channel].Stride()};
    uint8_t* targetData[] = {targetPlanes[channel].Data()};
    const int targetStride[] = {targetPlanes[channel].Stride()};
    // The return value is the number of rows written, so anything other than the full height
    // counts as failure.
    if (sws_scale(scaler, sourceData, sourceStride, 0, source.height(), targetData, targetStride) != into.h)
      return false;
  }
  MergeChannels(targetPlanes, target, into);
  return true;
}

}  // namespace stillreel
