#pragma once
// Shared helpers of the video tests: the fixture clips, a full sequential
// decode to compare against, the FFmpeg command-line tool as an independent
// oracle, and the block code each fixture frame carries (see
// tools/make_fixtures.sh).
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

namespace stillreel::test_support {

std::string Fixture(const std::string& name);

struct DecodedFrame {
  int64_t pts = 0;
  std::vector<uint8_t> planes;  // the decoder's own pixel format, planes packed without padding
  std::vector<uint8_t> dib;     // the packed DIB the FrameSource hands out
};

struct SequentialDecode {
  std::string pixelFormat;  // FFmpeg's name of the decoded format
  std::vector<DecodedFrame> frames;
};

// The frame's planes in its own pixel format, packed without padding.
std::vector<uint8_t> PackedPlanes(const AVFrame& frame);

// Every frame of the first video stream, decoded from the top to the end.
SequentialDecode DecodeSequentially(const std::string& path);

// Frame n of the FFmpeg command-line tool's own decode (select=eq(n\,k)) as
// raw planes in the given pixel format, without its automatic rotation.
std::vector<uint8_t> OracleFrame(const std::string& path, int64_t n, const std::string& pixelFormat);

// The FFmpeg command-line tool's picture through the filter chain given (its
// -vf, which ends in choosing one frame), as top-down BGR24 rows without
// padding; empty when the tool fails.
std::vector<uint8_t> OracleBgr(const std::string& path, const std::string& filters);

// Peak signal-to-noise ratio in dB of a packed 24-bit DIB against top-down
// BGR24 rows of the same size (0 when the sizes differ, 99 when equal).
double PsnrAgainst(const uint8_t* dib, const std::vector<uint8_t>& bgr);

// The index drawn into a fixture frame, read from a packed 24-bit DIB.
int64_t ReadBlockCode(const uint8_t* dib);

// The BGR pixel at (x, y), y counted from the top, of a packed 24-bit DIB.
struct Bgr {
  int b, g, r;
};
Bgr PixelAt(const uint8_t* dib, int64_t x, int64_t y);

// The whole packed DIB (header and bits) as bytes.
std::vector<uint8_t> DibBytes(const uint8_t* dib);

}  // namespace stillreel::test_support
