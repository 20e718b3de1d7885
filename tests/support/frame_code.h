#pragma once
// The block code every generated clip frame carries in its top rows (its
// index, tools/make_fixtures.sh), read back from a saved picture: it survives
// the fitting and the JPEG well enough.
#include <QImage>

namespace stillreel::test_support {

inline constexpr int kFrameCodeBits = 16;
inline constexpr double kFrameCodeRows = 40.0 / 240.0;  // the code band's share of a 320x240 clip frame

// The code of a clip frame drawn at (left, top) with the given size, read a
// little above the bottom of the code band, clear of any time label.
inline int ReadFrameCode(const QImage& image, int left, int top, int width, int height) {
  const int y = top + static_cast<int>(height * kFrameCodeRows * 0.85);
  int value = 0;
  for (int bit = 0; bit < kFrameCodeBits; ++bit) {
    const int x = left + static_cast<int>((bit + 0.5) * width / kFrameCodeBits);
    value = value * 2 + (qGray(image.pixel(x, y)) > 128 ? 1 : 0);
  }
  return value;
}

}  // namespace stillreel::test_support
