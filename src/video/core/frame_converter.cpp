#include "video/core/frame_converter.h"

#include <cstring>

#include "common/standalone.h"
#include "video/core/colour_setup.h"
#include "video/core/display_rotation.h"
#include "video/core/packed_dib.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace stillreel {
namespace {

// Bicubic where non-square pixels are unsqueezed; at the same size the flags
// only choose how chroma is upsampled and how carefully it rounds.
constexpr int kScaleFlags = SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP;

bool IsRgbFormat(AVPixelFormat format) {
  const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
  return descriptor && (descriptor->flags & AV_PIX_FMT_FLAG_RGB) != 0;
}

}  // namespace

// Converts the picture to top-down BGR rows of the given size (the coded
// size, the unsqueezed one, or the cell's share of it).
bool FrameConverter::ConvertToBgr(const AVFrame& picture, int64_t width, int64_t height) {
  ColourSetup colour = ChooseColourSetup(static_cast<AVPixelFormat>(picture.format), picture.colorspace,
                                         picture.color_range, picture.width, picture.height);
  scaler_.reset(sws_getCachedContext(scaler_.release(), picture.width, picture.height, colour.format,
                                     static_cast<int>(width), static_cast<int>(height), AV_PIX_FMT_BGR24, kScaleFlags, nullptr,
                                     nullptr, nullptr));
  if (!scaler_) return false;
  if (!IsRgbFormat(colour.format)) {
    const int* coefficients = sws_getCoefficients(colour.matrix);
    const int kFullRangeOutput = 1, kBrightness = 0, kContrast = 1 << 16, kSaturation = 1 << 16;
    sws_setColorspaceDetails(scaler_.get(), coefficients, colour.fullRange ? 1 : 0, coefficients,
                             kFullRangeOutput, kBrightness, kContrast, kSaturation);
  }
  int64_t stride = PaddedBgrRowBytes(width);
  bgr_.resize(static_cast<size_t>(stride * height));
  uint8_t* planes[4] = {bgr_.data(), nullptr, nullptr, nullptr};
  int strides[4] = {static_cast<int>(stride), 0, 0, 0};
  int rows = sws_scale(scaler_.get(), picture.data, picture.linesize, 0, picture.height, planes, strides);
  return rows == height;
}

// The displayed picture fitted into the cell on black. The scale happens
// before the turn, so a quarter turn scales to the fitted size's sides swapped.
const uint8_t* FrameConverter::ConvertToCell(const AVFrame& picture, int64_t unsqueezed) {
  int64_t shownWidth = 0, shownHeight = 0;
  TurnedSize(shape_.turn, unsqueezed, picture.height, shownWidth, shownHeight);
  const LetterboxRect into =
      FitLetterbox(static_cast<int32_t>(shownWidth), static_cast<int32_t>(shownHeight),
                   static_cast<int32_t>(cell_.width), static_cast<int32_t>(cell_.height));
  if (into.w < 1 || into.h < 1) return nullptr;  // too thin to show at this size
  const bool sideways = shape_.turn == 90 || shape_.turn == 270;
  const int64_t scaledWidth = sideways ? into.h : into.w;
  const int64_t scaledHeight = sideways ? into.w : into.h;
  if (!ConvertToBgr(picture, scaledWidth, scaledHeight)) return nullptr;
  const BitmapInfoHeader header = MakeBgrHeader(cell_.width, cell_.height);
  if (header.biSizeImage == 0) return nullptr;
  dib_.assign(sizeof header + static_cast<size_t>(header.biSizeImage), 0);  // black around the picture
  std::memcpy(dib_.data(), &header, sizeof header);
  const int64_t stride = PaddedBgrRowBytes(cell_.width);
  // Rows are bottom-up: the fitted rectangle's lowest row is the first one written.
  uint8_t* corner = dib_.data() + sizeof header + (cell_.height - into.y - into.h) * stride + int64_t{into.x} * 3;
  BgrView source{bgr_.data(), scaledWidth, scaledHeight, PaddedBgrRowBytes(scaledWidth)};
  WriteTurnedBottomUp(source, shape_.turn, corner, stride);
  return dib_.data();
}

const uint8_t* FrameConverter::Convert(const AVFrame& decoded) {
  if (!FrameSizeAllowed(decoded.width, decoded.height)) return nullptr;
  const AVFrame* mapped = &decoded;
  if (NeedsToneMapping(decoded)) {
    if (!toneMapper_) toneMapper_ = std::make_unique<ToneMapper>();
    mapped = toneMapper_->Map(decoded);
    if (!mapped) mapped = &decoded;  // without the filters, the colours as decoded
  }
  const AVFrame& picture = *mapped;
  const int64_t unsqueezed = UnsqueezedWidth(shape_.sampleAspect, picture.width);
  if (cell_.IsSet()) return ConvertToCell(picture, unsqueezed);
  if (!ConvertToBgr(picture, unsqueezed, picture.height)) return nullptr;
  int64_t width = 0, height = 0;
  TurnedSize(shape_.turn, unsqueezed, picture.height, width, height);
  BitmapInfoHeader header = MakeBgrHeader(width, height);
  size_t total = sizeof header + static_cast<size_t>(header.biSizeImage);
  if (dib_.size() != total) dib_.assign(total, 0);
  std::memcpy(dib_.data(), &header, sizeof header);
  BgrView source{bgr_.data(), unsqueezed, picture.height, PaddedBgrRowBytes(unsqueezed)};
  WriteTurnedBottomUp(source, shape_.turn, dib_.data() + sizeof header, PaddedBgrRowBytes(width));
  return dib_.data();
}

}  // namespace stillreel
