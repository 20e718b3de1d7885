#pragma once
// Where the pixels of a picture that pass a test lie: the smallest rectangle
// holding all of them, empty when none does.
#include <QColor>
#include <QImage>
#include <QRect>

#include <functional>

namespace stillreel::test_support {

inline QRect PixelBounds(const QImage& image, QRect area, const std::function<bool(QRgb)>& test) {
  QRect bounds;
  area &= image.rect();
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (test(image.pixel(x, y))) bounds |= QRect(x, y, 1, 1);
  return bounds;
}

inline QRect PixelBounds(const QImage& image, const std::function<bool(QRgb)>& test) {
  return PixelBounds(image, image.rect(), test);
}

// The pixels of exactly this colour.
inline QRect PixelBounds(const QImage& image, const QColor& colour) {
  const QRgb wanted = colour.rgb();
  return PixelBounds(image, [wanted](QRgb p) { return p == wanted; });
}

}  // namespace stillreel::test_support
