/*
 * Gives the video tests two references to hold a picture against: this program's own decoder run
 * frame by frame, and the output of an ffmpeg process captured through a pipe. The picture helpers
 * all work on a packed DIB, a BitmapInfoHeader followed directly by its rows, and take the
 * dimensions from that header. PixelAt holds the row layout, and both PsnrAgainst and
 * ReadBlockCode read pixels through it. No state is kept between calls.
 */
#include "video/video_test_support.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "video/core/avi_types.h"
#include "video/core/picture_shape.h"
#include "video/core/frame_converter.h"
#include "video/core/video_decoder.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace stillreel::test_support {
namespace {

constexpr int kCodeBits = 16;
constexpr int64_t kCodeRow = 20;  // the middle of the 40-row code band

// Lets unique_ptr own the pipe; a stream from popen must be closed with pclose, which also waits
// for the command to end.
struct PipeCloser {
  void operator()(FILE* pipe) const { pclose(pipe); }
};

// Everything the command writes on standard output.
std::vector<uint8_t> CommandOutput(const std::string& command) {
  std::unique_ptr<FILE, PipeCloser> pipe(popen(command.c_str(), "r"));
  std::vector<uint8_t> bytes;
  // A command that can't be started gives the same empty result as one that prints nothing.
  if (!pipe) return bytes;
  uint8_t buffer[65536];
  size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
  return bytes;
}

}  // namespace

std::vector<uint8_t> PackedPlanes(const AVFrame& frame) {
  auto format = static_cast<AVPixelFormat>(frame.format);
  int size = av_image_get_buffer_size(format, frame.width, frame.height, 1);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  av_image_copy_to_buffer(bytes.data(), size, frame.data, frame.linesize, format, frame.width, frame.height, 1);
  return bytes;
}

std::string Fixture(const std::string& name) { return std::string(STILLREEL_VIDEO_FIXTURES) + "/" + name; }

SequentialDecode DecodeSequentially(const std::string& path) {
  VideoDecoder decoder;
  if (!decoder.Open(path) || !decoder.SelectFirstVideoStream() || !decoder.OpenCodec(2))
    throw std::runtime_error("cannot decode " + path);
  // The converter takes its shape from the opened stream, so it can only be built after the steps
  // above have succeeded.
  FrameConverter converter(ShapeOf(*decoder.Format(), *decoder.Stream()));
  SequentialDecode result;
  FramePtr frame = MakeFrame();
  DecodedFrame decoded;
  while (decoder.Next(*frame, decoded.pts) == DecodeStatus::Frame) {
    result.pixelFormat = av_get_pix_fmt_name(static_cast<AVPixelFormat>(frame->format));
    decoded.planes = PackedPlanes(*frame);
    decoded.dib = DibBytes(converter.Convert(*frame));
    // Pushes a copy, as decoded is filled anew for the next frame.
    result.frames.push_back(decoded);
    av_frame_unref(frame.get());
  }
  return result;
}

std::vector<uint8_t> OracleFrame(const std::string& path, int64_t n, const std::string& pixelFormat) {
  return CommandOutput("ffmpeg -v error -noautorotate -i '" + path + "' -vf 'select=eq(n\\," + std::to_string(n) +
                       ")' -fps_mode passthrough -frames:v 1 -f rawvideo -pix_fmt " + pixelFormat + " - 2>/dev/null");
}

std::vector<uint8_t> OracleBgr(const std::string& path, const std::string& filters) {
  return CommandOutput("ffmpeg -v error -noautorotate -i '" + path + "' -vf '" + filters +
                       "' -fps_mode passthrough -frames:v 1 -f rawvideo -pix_fmt bgr24 - 2>/dev/null");
}

double PsnrAgainst(const uint8_t* dib, const std::vector<uint8_t>& bgr) {
  if (!dib) return 0;
  BitmapInfoHeader header;
  std::memcpy(&header, dib, sizeof header);
  const int64_t width = header.biWidth, height = header.biHeight;
  // Also keeps the pointer arithmetic below inside bgr.
  if (static_cast<int64_t>(bgr.size()) != width * height * 3) return 0;
  double squares = 0;
  for (int64_t y = 0; y < height; ++y) {
    for (int64_t x = 0; x < width; ++x) {
      Bgr pixel = PixelAt(dib, x, y);
      const uint8_t* want = bgr.data() + (y * width + x) * 3;
      for (int d : {pixel.b - want[0], pixel.g - want[1], pixel.r - want[2]}) squares += double(d) * d;
    }
  }
  // Equal pictures would otherwise divide by zero below. For scale, every byte off by 1 gives a
  // mean square of 1, about 48.1 dB.
  if (squares == 0) return 99;
  double meanSquare = squares / static_cast<double>(width * height * 3);
  return 10 * std::log10(255.0 * 255.0 / meanSquare);
}

Bgr PixelAt(const uint8_t* dib, int64_t x, int64_t y) {
  BitmapInfoHeader header;
  std::memcpy(&header, dib, sizeof header);
  // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16.
  int64_t stride = (int64_t{header.biWidth} * 3 + 3) & ~int64_t{3};
  // Rows are stored bottom-up, so y = 0 is the last one in memory.
  const uint8_t* pixel = dib + sizeof header + (header.biHeight - 1 - y) * stride + x * 3;
  return Bgr{pixel[0], pixel[1], pixel[2]};
}

int64_t ReadBlockCode(const uint8_t* dib) {
  BitmapInfoHeader header;
  std::memcpy(&header, dib, sizeof header);
  int64_t code = 0;
  for (int bit = 0; bit < kCodeBits; ++bit) {
    // Averages only the middle half of each bit's cell, away from its edges. At a width of 640 a
    // cell is 40 pixels and bit 0 covers x from 10 up to 30. The width must be at least 32 for
    // each range to hold a pixel.
    int64_t from = (bit * 4 + 1) * int64_t{header.biWidth} / (kCodeBits * 4);
    int64_t to = (bit * 4 + 3) * int64_t{header.biWidth} / (kCodeBits * 4);
    int64_t sum = 0;
    for (int64_t x = from; x < to; ++x) {
      Bgr pixel = PixelAt(dib, x, kCodeRow);
      sum += pixel.b + pixel.g + pixel.r;
    }
    // The leftmost cell is the highest bit: cells 1, 0, 1 take code through 1, 2, 5. An average of
    // exactly 128 counts as 0.
    code = code * 2 + (sum / (3 * (to - from)) > 128 ? 1 : 0);
  }
  return code;
}

std::vector<uint8_t> DibBytes(const uint8_t* dib) {
  if (!dib) return {};
  BitmapInfoHeader header;
  std::memcpy(&header, dib, sizeof header);
  // The length rests on biSizeImage, so the header must carry the real size of the bits.
  return std::vector<uint8_t>(dib, dib + sizeof header + header.biSizeImage);
}

}  // namespace stillreel::test_support
