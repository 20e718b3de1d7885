#pragma once
// Thumbnails that need no video: each cell a gradient of its own hue, so that
// a sheet shows at a glance which thumbnail went where.
#include <QImage>

#include <vector>

#include "picture/picture_object.h"

namespace stillreel::test_support {

inline PictureObject GradientThumbnail(int width, int height, int hue) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int value = 90 + 120 * (x + y) / (width + height);
      image.setPixel(x, y, QColor::fromHsv(hue % 360, 160, value).rgb());
    }
  return PictureObject(std::move(image));
}

inline std::vector<PictureObject> GradientThumbnails(int count, int width, int height) {
  std::vector<PictureObject> thumbnails;
  for (int i = 0; i < count; ++i) thumbnails.push_back(GradientThumbnail(width, height, i * 37));
  return thumbnails;
}

}  // namespace stillreel::test_support
