#pragma once
// A picture that owns one raster bitmap of exactly Width() x Height() pixels.
//
// Pixels are QImage::Format_RGB32: one 32-bit word per pixel, 0xffRRGGBB, rows
// top-down, each row BytesPerLine() long (Qt pads rows to 4 bytes, which 32-bit
// pixels always meet, so the stride is Width() * 4). Copies of a PictureObject
// share the pixels until one of them is written to (QImage's implicit sharing);
// Release() drops this object's reference, and the bitmap is freed when the
// last reference goes.
#include <QImage>

namespace stillreel {

class PictureObject {
 public:
  PictureObject() = default;  // an empty picture: no bitmap
  // Takes the image, converted to Format_RGB32 when it is in another format.
  explicit PictureObject(QImage image);
  // A new bitmap of the size, every pixel set to the colour.
  static PictureObject Filled(int width, int height, QRgb colour);

  bool IsEmpty() const { return image_.isNull(); }
  int Width() const { return image_.width(); }
  int Height() const { return image_.height(); }
  const QImage& Image() const { return image_; }
  QImage& MutableImage() { return image_; }

  void Release() { image_ = QImage(); }

 private:
  QImage image_;
};

}  // namespace stillreel
