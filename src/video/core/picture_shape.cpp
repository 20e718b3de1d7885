#include "video/core/picture_shape.h"

#include "video/core/display_rotation.h"
#include "video/core/packed_dib.h"

extern "C" {
#include <libavutil/mathematics.h>
#include <libavutil/rational.h>
}

namespace stillreel {

PictureShape ShapeOf(AVFormatContext& format, AVStream& stream) {
  PictureShape shape;
  shape.turn = ClockwiseTurn(stream);
  // The container's ratio where it has one, else the codec's; 0:1 when neither
  // knows. Reduced, so that square pixels written as 2:2 count as square.
  AVRational aspect = av_guess_sample_aspect_ratio(&format, &stream, nullptr);
  if (aspect.num <= 0 || aspect.den <= 0) return shape;
  av_reduce(&shape.sampleAspect.num, &shape.sampleAspect.den, aspect.num, aspect.den, INT32_MAX);
  return shape;
}

int64_t UnsqueezedWidth(const AVRational& sampleAspect, int64_t width) {
  if (sampleAspect.num <= 0 || sampleAspect.den <= 0 || sampleAspect.num == sampleAspect.den) return width;
  // Half the width, rounded to the nearest whole number, doubled: the nearest even width.
  int64_t half = av_rescale_rnd(width, sampleAspect.num, int64_t{2} * sampleAspect.den, AV_ROUND_NEAR_INF);
  int64_t shown = half * 2;
  return shown >= 2 && shown <= kMaxFrameSide ? shown : width;
}

void ShownSize(const PictureShape& shape, int64_t width, int64_t height, int64_t& shownWidth,
               int64_t& shownHeight) {
  TurnedSize(shape.turn, UnsqueezedWidth(shape.sampleAspect, width), height, shownWidth, shownHeight);
}

}  // namespace stillreel
