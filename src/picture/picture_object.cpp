/*
 * Brings pictures to Format_RGB32 on construction, without converting an image that already has
 * it.
 */
#include "picture/picture_object.h"

namespace stillreel {

PictureObject::PictureObject(QImage image)
    : image_(image.format() == QImage::Format_RGB32 ? std::move(image)
                                                     : image.convertToFormat(QImage::Format_RGB32)) {}

PictureObject PictureObject::Filled(int width, int height, QRgb colour) {
  QImage image(width, height, QImage::Format_RGB32);
  // An invalid size or failed allocation leaves a null image, giving an empty picture.
  if (!image.isNull()) image.fill(colour);
  return PictureObject(std::move(image));
}

}  // namespace stillreel
