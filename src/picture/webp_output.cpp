// WebP through libwebp: Qt's WebP writer has no quality mapping of ours and
// drops every text, so the picture is encoded here and the mark is put into
// its RIFF container afterwards (picture_mark_webp.cpp).
#include <webp/encode.h>

#include <algorithm>
#include <string>

#include "picture/encoded_output.h"

namespace stillreel {
namespace {

// libwebp's effort from 0 (fastest) to 6; 4 is its own default, and 6 makes
// a sheet only a few per cent smaller at twice the time.
constexpr int kWebpMethod = 4;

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

}  // namespace

float WebpQualityOf(int quality) {
  return static_cast<float>(std::clamp(quality, 0, kWebpHighestQuality));
}

EncodeFailure WriteWebp(const QImage& image, QIODevice& device, int quality) {
  WebPConfig config;
  if (!WebPConfigInit(&config)) return std::string("the WebP encoder could not be set up");
  config.quality = WebpQualityOf(quality);
  config.method = kWebpMethod;
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  WebpEncoding encoding;
  WebPPicture& picture = encoding.picture();
  picture.width = rgb.width();
  picture.height = rgb.height();
  if (rgb.width() > WEBP_MAX_DIMENSION || rgb.height() > WEBP_MAX_DIMENSION)
    return EncoderProblem(VP8_ENC_ERROR_BAD_DIMENSION);
  if (!WebPPictureImportRGB(&picture, rgb.constBits(), static_cast<int>(rgb.bytesPerLine())))
    return EncoderProblem(picture.error_code);
  if (!WebPEncode(&config, &picture)) return EncoderProblem(picture.error_code);
  const WebPMemoryWriter& output = encoding.output();
  const auto size = static_cast<qint64>(output.size);
  if (device.write(reinterpret_cast<const char*>(output.mem), size) != size) return device.errorString().toStdString();
  return std::nullopt;
}

}  // namespace stillreel
