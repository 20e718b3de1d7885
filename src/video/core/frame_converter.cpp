#include "video/core/frame_converter.h"

#include <cstring>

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

// Converts the picture to top-down BGR rows of the given width (the coded
// width, or the unsqueezed one).
bool FrameConverter::ConvertToBgr(const AVFrame& picture, int64_t width) {
  ColourSetup colour = ChooseColourSetup(static_cast<AVPixelFormat>(picture.format), picture.colorspace,
                                         picture.color_range, picture.width, picture.height);
  scaler_.reset(sws_getCachedContext(scaler_.release(), picture.width, picture.height, colour.format,
                                     static_cast<int>(width), picture.height, AV_PIX_FMT_BGR24, kScaleFlags, nullptr,
                                     nullptr, nullptr));
  if (!scaler_) return false;
  if (!IsRgbFormat(colour.format)) {
    const int* coefficients = sws_getCoefficients(colour.matrix);
    const int kFullRangeOutput = 1, kBrightness = 0, kContrast = 1 << 16, kSaturation = 1 << 16;
    sws_setColorspaceDetails(scaler_.get(), coefficients, colour.fullRange ? 1 : 0, coefficients,
                             kFullRangeOutput, kBrightness, kContrast, kSaturation);
  }
  int64_t stride = PaddedBgrRowBytes(width);
  bgr_.resize(static_cast<size_t>(stride * picture.height));
  uint8_t* planes[4] = {bgr_.data(), nullptr, nullptr, nullptr};
  int strides[4] = {static_cast<int>(stride), 0, 0, 0};
  int rows = sws_scale(scaler_.get(), picture.data, picture.linesize, 0, picture.height, planes, strides);
  return rows == picture.height;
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
  if (!ConvertToBgr(picture, unsqueezed)) return nullptr;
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
