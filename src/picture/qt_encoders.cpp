// JPEG and PNG through Qt's image writers.
#include <QImageWriter>

#include "picture/encoded_output.h"

namespace stillreel {
namespace {

EncodeFailure WriteWithQt(QImageWriter& writer, const QImage& image) {
  if (writer.write(image)) return std::nullopt;
  return writer.errorString().toStdString();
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

}  // namespace stillreel
