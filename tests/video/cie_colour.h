/*
 * Turns pictures' RGB values into numbers a test can bound. A colour goes through LabOf first, and
 * its Lab result feeds HueDegrees, Chroma and DeltaE2000; Luma works on the RGB directly.
 * Everything is a pure inline function on doubles, so there is no state and no order of calls
 * beyond that. Hues pass between functions in degrees and become radians only around the
 * trigonometric calls.
 */
#pragma once
// Colour differences as the eye judges them, for the tests that compare
// tone-mapped pictures with their SDR master: sRGB/BT.709 RGB (0-255) to
// CIE L*a*b* (D65), the CIEDE2000 difference, and the hue angle.
#include <algorithm>
#include <cmath>

namespace stillreel::test_support {

struct Rgb {
  double r = 0, g = 0, b = 0;
};

struct Lab {
  double l = 0, a = 0, b = 0;
};

// Weighs the gamma-coded values as they are, without linearising them, so the result stays on the
// 0-255 scale: the weights sum to 1 and white gives 255.
inline double Luma(const Rgb& c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }

inline Lab LabOf(const Rgb& c) {
  auto linear = [](double v) {
    v /= 255;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  const double r = linear(c.r), g = linear(c.g), b = linear(c.b);
  const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
  const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
  // Below 216/24389 a straight line replaces the cube root, whose slope grows without bound near
  // zero; the two meet at 6/29. Black gives f = 16/116 on all three axes, hence L*, a* and b* of
  // 0.
  auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

inline double Degrees(double radians) { return radians * 180 / M_PI; }
inline double Radians(double degrees) { return degrees * M_PI / 180; }

// The hue angle in degrees (0-360) and the chroma of L*a*b*.
inline double HueDegrees(const Lab& c) {
  // atan2 answers from -180 to 180, so -90 becomes 270. A pure grey has no hue and gets 0.
  const double h = Degrees(std::atan2(c.b, c.a));
  return h < 0 ? h + 360 : h;
}
inline double Chroma(const Lab& c) { return std::hypot(c.a, c.b); }

// The smaller angle between two hues.
inline double HueDistance(double h1, double h2) {
  // Both hues must lie in 0-360: 350 and 10 differ by 340, and 360 - 340 gives the 20 wanted.
  const double d = std::fabs(h1 - h2);
  return std::min(d, 360 - d);
}

// CIEDE2000 (Sharma, Wu and Dalal's formulation), with kL = kC = kH = 1.
inline double DeltaE2000(const Lab& one, const Lab& two) {
  const double pow25to7 = 6103515625.0;  // 25^7
  const double cBar = (std::hypot(one.a, one.b) + std::hypot(two.a, two.b)) / 2;
  // Stretches a* for colours near grey: a mean chroma of 0 gives g = 0.5, and g falls towards 0 as
  // chroma grows.
  const double g = 0.5 * (1 - std::sqrt(std::pow(cBar, 7) / (std::pow(cBar, 7) + pow25to7)));
  const double a1 = (1 + g) * one.a, a2 = (1 + g) * two.a;
  const double c1 = std::hypot(a1, one.b), c2 = std::hypot(a2, two.b);
  auto hue = [](double b, double a) {
    if (a == 0 && b == 0) return 0.0;
    const double h = Degrees(std::atan2(b, a));
    return h < 0 ? h + 360 : h;
  };
  const double h1 = hue(one.b, a1), h2 = hue(two.b, a2);
  double dh = 0;
  if (c1 * c2 != 0) {
    dh = h2 - h1;
    // Takes the short way round with its sign: from 350 to 10 the difference is -340, which
    // becomes 20.
    if (dh > 180) dh -= 360;
    if (dh < -180) dh += 360;
  }
  const double dL = two.l - one.l, dC = c2 - c1;
  const double dH = 2 * std::sqrt(c1 * c2) * std::sin(Radians(dh / 2));
  const double lBar = (one.l + two.l) / 2, cBarPrime = (c1 + c2) / 2;
  // If either colour is grey, its hue is 0 and the plain sum is already the other one's hue, so it
  // must not be halved.
  double hBar = h1 + h2;
  if (c1 * c2 != 0) {
    // Hues more than 180 apart are averaged across 0: 10 and 300 give (310 + 360) / 2 = 335, not
    // 155.
    if (std::fabs(h1 - h2) <= 180) hBar = (h1 + h2) / 2;
    else hBar = h1 + h2 < 360 ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2;
  }
  const double t = 1 - 0.17 * std::cos(Radians(hBar - 30)) + 0.24 * std::cos(Radians(2 * hBar)) +
                   0.32 * std::cos(Radians(3 * hBar + 6)) - 0.20 * std::cos(Radians(4 * hBar - 63));
  const double dTheta = 30 * std::exp(-std::pow((hBar - 275) / 25, 2));
  const double rC = 2 * std::sqrt(std::pow(cBarPrime, 7) / (std::pow(cBarPrime, 7) + pow25to7));
  const double sL = 1 + 0.015 * std::pow(lBar - 50, 2) / std::sqrt(20 + std::pow(lBar - 50, 2));
  const double sC = 1 + 0.045 * cBarPrime, sH = 1 + 0.015 * cBarPrime * t;
  const double rT = -std::sin(Radians(2 * dTheta)) * rC;
  // The cross term can be negative, which is why dC and dH keep their signs. The root stays real
  // because rT is never below -2 * sin(60), about -1.73, and only -2 or less could outweigh the
  // squares.
  return std::sqrt(std::pow(dL / sL, 2) + std::pow(dC / sC, 2) + std::pow(dH / sH, 2) + rT * (dC / sC) * (dH / sH));
}

}  // namespace stillreel::test_support
