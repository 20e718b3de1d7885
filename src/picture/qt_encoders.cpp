// JPEG, PNG, BMP and TIFF through Qt's image writers (TIFF from the separate
// image-formats plugin).
#include <QImageWriter>

#include "picture/encoded_output.h"
#include "picture/picture_io.h"

namespace stillreel {
namespace {

// Qt's TIFF writer takes its own compression codes.
constexpr int kQtTiffUncompressed = 0;
constexpr int kQtTiffLzw = 1;

EncodeFailure WriteWithQt(QImageWriter& writer, const QImage& image) {
  if (writer.write(image)) return std::nullopt;
  return writer.errorString().toStdString();
}

std::optional<int> QtTiffCompression(int32_t compression) {
  if (compression == kTiffCompressionNone) return kQtTiffUncompressed;
  if (compression == kTiffCompressionLzw) return kQtTiffLzw;
  return std::nullopt;
}

std::optional<QImage::Format> TiffPixelFormat(int32_t depth) {
  if (depth == kTiffDepthRgb) return QImage::Format_RGB888;
  if (depth == kTiffDepthRgba) return QImage::Format_ARGB32;
  return std::nullopt;
}

}  // namespace

EncodeFailure WriteJpeg(const QImage& image, QIODevice& device, int quality) {
  QImageWriter writer(&device, "jpeg");
  writer.setQuality(quality);
  return WriteWithQt(writer, image);
}

EncodeFailure WritePng(const QImage& image, QIODevice& device) {
  QImageWriter writer(&device, "png");
  return WriteWithQt(writer, image);
}

EncodeFailure WriteBmp(const QImage& image, QIODevice& device) {
  // Qt writes an opaque 32-bit picture as a 24-bit uncompressed BMP.
  QImageWriter writer(&device, "bmp");
  return WriteWithQt(writer, image.convertToFormat(QImage::Format_RGB32));
}

EncodeFailure WriteTiff(const QImage& image, QIODevice& device, int32_t depth, int32_t compression) {
  const std::optional<int> qtCompression = QtTiffCompression(compression);
  if (!qtCompression) return "TIFF compression " + std::to_string(compression) + " is not supported";
  const std::optional<QImage::Format> format = TiffPixelFormat(depth);
  if (!format) return "a TIFF colour depth of " + std::to_string(depth) + " bits is not supported";
  QImageWriter writer(&device, "tiff");
  writer.setCompression(*qtCompression);
  return WriteWithQt(writer, image.convertToFormat(*format));
}

}  // namespace stillreel
