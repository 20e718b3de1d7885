#pragma once
// How a coded picture is shown: the shape of its pixels (the sample aspect
// ratio) and the display rotation. Non-square pixels are undone by scaling the
// width, the height kept, to an even width as players show it (720x576 at
// 16:9 shows as 1024x576); then the turn applies.
#include <cstdint>

extern "C" {
#include <libavformat/avformat.h>
}

namespace stillreel {

struct PictureShape {
  int turn = 0;                   // clockwise, see display_rotation.h
  AVRational sampleAspect{1, 1};  // width / height of one pixel
};

// The stream's shape; an unknown or unusable sample aspect ratio counts as
// square.
PictureShape ShapeOf(AVFormatContext& format, AVStream& stream);

// The width a row of `width` coded pixels shows at. Square pixels keep the
// width as it is (odd widths too); a width the scaling would take outside
// the frame limits is kept too, so that such a file still opens.
int64_t UnsqueezedWidth(const AVRational& sampleAspect, int64_t width);

// The displayed size of a coded width x height picture: unsqueezed, then turned.
void ShownSize(const PictureShape& shape, int64_t width, int64_t height, int64_t& shownWidth,
               int64_t& shownHeight);

}  // namespace stillreel
