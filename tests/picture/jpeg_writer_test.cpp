// The JPEG encoder takes Qt's JPEG plug-in alone: its bytes must be the ones
// Qt's image writer gives for the same picture and quality.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageWriter>

#include "picture/encoded_output.h"
#include "picture_test_support.h"

namespace stillreel {
namespace {

// The reference result: plain QImageWriter output into memory. A failed write is reported here,
// but the bytes are still returned.
QByteArray ThroughQtWriter(const QImage& image, int quality) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(quality);
  EXPECT_TRUE(writer.write(image));
  return bytes;
}

// Takes the same steps with WriteJpeg, where nullopt means success. The buffer is already open for
// writing, unlike the closed one tested further down.
QByteArray ThroughEncoder(const QImage& image, int quality) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_EQ(WriteJpeg(image, buffer, quality), std::nullopt);
  return bytes;
}

// Fills each channel differently and gives alpha values from 128 up, so mixed-up channels or
// mishandled transparency change the bytes. Every format is converted from the same ARGB32 pixels.
QImage Pattern(int width, int height, QImage::Format format) {
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, qRgba(x * 255 / width, y * 255 / height, (x * 7) ^ (y * 13), 128 + (x & 127)));
  return image.convertToFormat(format);
}

TEST(JpegWriterTest, BytesAreQtWritersForEveryQualityAndPixelFormat) {
  test_support::EnsureGuiApplication();
  // Covers 32-bit pixels with and without alpha, packed 24-bit, grey and palette images.
  const QImage::Format formats[] = {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_RGB888,
                                    QImage::Format_Grayscale8, QImage::Format_Indexed8};
  for (QImage::Format format : formats) {
    for (int quality : {0, 1, 50, 85, 100}) {
      SCOPED_TRACE(testing::Message() << "format " << format << ", quality " << quality);
      const QImage image = Pattern(97, 61, format);
      const QByteArray expected = ThroughQtWriter(image, quality);
      // Two failed writes would both give empty arrays and compare equal, so the reference must
      // hold something first.
      ASSERT_FALSE(expected.isEmpty());
      EXPECT_EQ(ThroughEncoder(image, quality), expected);
    }
  }
  // The smallest picture, far less than one JPEG block.
  const QImage tiny = Pattern(1, 1, QImage::Format_RGB32);
  EXPECT_EQ(ThroughEncoder(tiny, 85), ThroughQtWriter(tiny, 85));
}

// A closed device is opened by the writer, as before; one open only for
// reading fails in the writer's words.
TEST(JpegWriterTest, DevicesTheWriterHandlesItselfGoThroughIt) {
  test_support::EnsureGuiApplication();
  const QImage image = Pattern(8, 8, QImage::Format_RGB32);
  QByteArray bytes;
  QBuffer closed(&bytes);
  EXPECT_EQ(WriteJpeg(image, closed, 85), std::nullopt);
  EXPECT_EQ(bytes, ThroughQtWriter(image, 85));

  QByteArray none;
  QBuffer readOnly(&none);
  readOnly.open(QIODevice::ReadOnly);
  // The buffer is open, but not for writing, so the failure has to come back as a value.
  const EncodeFailure failure = WriteJpeg(image, readOnly, 85);
  ASSERT_TRUE(failure.has_value());
  // A second read-only buffer makes Qt's own writer fail the same way, which gives the expected
  // text without spelling it out here.
  QBuffer other(&none);
  other.open(QIODevice::ReadOnly);
  QImageWriter writer(&other, "jpeg");
  EXPECT_FALSE(writer.write(image));
  EXPECT_EQ(*failure, writer.errorString().toStdString());
}

}  // namespace
}  // namespace stillreel
