// WebP through libwebp: Qt's WebP writer has no quality mapping of ours and
// drops every text, so the picture is encoded here and the mark is put into
// its RIFF container afterwards (picture_mark_webp.cpp).
#include <webp/encode.h>

#include <algorithm>
#include <array>
#include <string>

#include "common/picture_limits.h"
#include "picture/encoded_output.h"

namespace stillreel {
namespace {

// libwebp's effort from 0 (fastest) to 6; 4 is its own default, and 6 makes
// a sheet only a few per cent smaller, for a slower save.
static_assert(kMaxWebpSide == WEBP_MAX_DIMENSION, "jobs refuse WebP pictures past the encoder's side");
constexpr int kWebpMethod = 4;
// The deblocking filter's strength chosen for the picture rather than fixed:
// no larger, and the detail of a sheet's frames comes out noticeably closer.
constexpr int kWebpAutoFilter = 1;

// Owns the encoder's input picture and its output buffer.
class WebpEncoding {
 public:
  WebpEncoding() {
    WebPPictureInit(&picture_);
    WebPMemoryWriterInit(&output_);
    picture_.writer = WebPMemoryWrite;
    picture_.custom_ptr = &output_;
  }
  ~WebpEncoding() {
    WebPPictureFree(&picture_);
    WebPMemoryWriterClear(&output_);
  }
  WebpEncoding(const WebpEncoding&) = delete;
  WebpEncoding& operator=(const WebpEncoding&) = delete;

  WebPPicture& picture() { return picture_; }
  const WebPMemoryWriter& output() const { return output_; }

 private:
  WebPPicture picture_{};
  WebPMemoryWriter output_{};
};

std::string EncoderProblem(WebPEncodingError error) {
  switch (error) {
    case VP8_ENC_ERROR_OUT_OF_MEMORY:
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY: return "not enough memory for the WebP encoder";
    case VP8_ENC_ERROR_BAD_DIMENSION:
      return "the picture is larger than WebP allows (" + std::to_string(WEBP_MAX_DIMENSION) + " pixels a side)";
    case VP8_ENC_ERROR_FILE_TOO_BIG: return "the picture is larger than a WebP file holds";
    default: return "the WebP encoder failed (error " + std::to_string(static_cast<int>(error)) + ")";
  }
}

struct QualityKnot {
  int quality;  // the run's quality, as JPEG takes it
  float webp;   // libwebp's quality for it
};

// WebP's quality for each JPEG quality, in a straight line between knots: at
// each knot a sheet of fine detail (the hardest for either encoder) and one
// of flat colours both come within 0.005 of the JPEG's SSIM at under three
// quarters of its size (bench/picture_formats.sh measures both). The scales
// part most in the middle, where WebP's is flat, and near the top, where it
// is steep. Below 10 WebP's lowest quality is no smaller than such a JPEG,
// though far better; at 100 lossy WebP only just keeps up with JPEG, which
// there loses almost nothing.
constexpr std::array<QualityKnot, 16> kQualityKnots = {{
    {0, 0},    {15, 5},    {20, 10},   {25, 15},   {45, 35}, {60, 47}, {65, 57}, {70, 68},
    {75, 76},  {80, 80},   {85, 83.5}, {90, 87.5}, {92, 88.5}, {95, 92}, {98, 99}, {100, 100},
}};

}  // namespace

float WebpQualityOf(int quality) {
  quality = std::clamp(quality, 0, kWebpHighestQuality);
  for (size_t i = 1; i < kQualityKnots.size(); ++i) {
    const QualityKnot low = kQualityKnots[i - 1], high = kQualityKnots[i];
    if (quality > high.quality) continue;
    const float along = static_cast<float>(quality - low.quality) / static_cast<float>(high.quality - low.quality);
    return low.webp + along * (high.webp - low.webp);
  }
  return static_cast<float>(kWebpHighestQuality);
}

EncodeFailure WriteWebp(const QImage& image, QIODevice& device, int quality) {
  WebPConfig config;
  if (!WebPConfigInit(&config)) return std::string("the WebP encoder could not be set up");
  config.quality = WebpQualityOf(quality);
  config.method = kWebpMethod;
  config.autofilter = kWebpAutoFilter;
  if (image.width() > WEBP_MAX_DIMENSION || image.height() > WEBP_MAX_DIMENSION)
    return EncoderProblem(VP8_ENC_ERROR_BAD_DIMENSION);
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  WebpEncoding encoding;
  WebPPicture& picture = encoding.picture();
  picture.width = rgb.width();
  picture.height = rgb.height();
  if (!WebPPictureImportRGB(&picture, rgb.constBits(), static_cast<int>(rgb.bytesPerLine())))
    return EncoderProblem(picture.error_code);
  if (!WebPEncode(&config, &picture)) return EncoderProblem(picture.error_code);
  const WebPMemoryWriter& output = encoding.output();
  const auto size = static_cast<qint64>(output.size);
  if (device.write(reinterpret_cast<const char*>(output.mem), size) != size) return device.errorString().toStdString();
  return std::nullopt;
}

}  // namespace stillreel
