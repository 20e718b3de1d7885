#pragma once
// The records the video reader hands to the grab job, shaped like the AVI file
// interface's: file info, stream info, and the 40-byte BITMAPINFOHEADER that
// starts every packed DIB (a header followed directly by BGR rows, bottom-up,
// each row padded to a multiple of 4 bytes).
#include <cstdint>

namespace stillreel {

struct AviFileInfo {
  int32_t dwWidth = 0;   // displayed width (after the pixel shape and the rotation)
  int32_t dwHeight = 0;  // displayed height
  int32_t dwScale = 0;   // divisor of the frame rate
  int32_t dwRate = 0;    // dividend of the frame rate
  int32_t dwLength = 0;  // length in frames
};

struct FrameRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct AviStreamInfo {
  FrameRect rcFrame;
};

#pragma pack(push, 1)
struct BitmapInfoHeader {
  int32_t biSize = 40;
  int32_t biWidth = 0;
  int32_t biHeight = 0;  // positive: rows stored bottom-up
  int16_t biPlanes = 1;
  int16_t biBitCount = 24;
  int32_t biCompression = 0;  // BI_RGB
  int32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  int32_t biClrUsed = 0;
  int32_t biClrImportant = 0;
};
#pragma pack(pop)
static_assert(sizeof(BitmapInfoHeader) == 40);

// A time in seconds as an exact fraction: ticks x timeBaseNum / timeBaseDen
// (the stream's own time base, so nothing is rounded on the way).
struct StreamTime {
  int64_t ticks = 0;
  int32_t timeBaseNum = 0;
  int32_t timeBaseDen = 1;
};

// The video's real timing, beside the file info's whole-frame fields.
struct StreamTimes {
  int32_t rate = 0;   // frames a second, exactly rate / scale
  int32_t scale = 0;
  // 0 when the stream states no rate of its own: rate / scale is then a
  // stand-in that times nothing shown to the user.
  int32_t timesKnown = 0;
  StreamTime duration;  // from the first frame's start to the last frame's end
  // From the file's start (the earliest start of its streams, where the
  // times shown count from) to the first frame's start: 0 when the file
  // starts with its video.
  StreamTime firstFrame{};
};

// Whether reading the stream length or the file info is to give the frame
// count. Measuring it decodes the end of the file; a single still never needs it.
enum class LengthNeeded { Yes, No };

}  // namespace stillreel
