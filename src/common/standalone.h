#pragma once
// Small rules on texts, files and sizes that every layer shares. Header-only,
// standard C++ and POSIX only: the video core, which the frame-server module
// links without the rest of common, uses them too.
#include <sys/stat.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace stillreel {

inline constexpr int64_t kBytesPerMegabyte = 1024 * 1024;

// Space and tab: the blanks around a setting, a number or a key.
inline constexpr std::string_view kBlanks = " \t";

// The text without the given blanks at either end.
constexpr std::string_view TrimBlanks(std::string_view text, std::string_view blanks = kBlanks) {
  while (!text.empty() && blanks.find(text.front()) != std::string_view::npos) text.remove_prefix(1);
  while (!text.empty() && blanks.find(text.back()) != std::string_view::npos) text.remove_suffix(1);
  return text;
}

// ASCII only, whatever the locale: names and keywords are ASCII, and a byte of
// a UTF-8 path must never change.
constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// True only for an existing regular file (not a folder, device or FIFO); every
// failure of the query, the empty path included, gives false.
inline bool FileExists(const std::string& path) {
  if (path.empty()) return false;
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Where a picture of one size goes inside a target of another when its aspect
// ratio is kept: as wide or as tall as the target, centred, the rest left to
// the background. The picture layer fits its loads by it, and the video core
// its cells, so both place a frame on exactly the same pixels.
struct LetterboxRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t w = 0;
  int32_t h = 0;
  bool operator==(const LetterboxRect&) const = default;
};

// Ratios and quotients in double precision, each rounded to the nearest whole
// number with halves to even. A target narrower than the source (in ratio)
// keeps the target's width; otherwise, ties included, the target's height.
// Every size must be above zero; the result may still be empty (w or h 0) for
// a very thin source, which callers treat as a picture that cannot be fitted.
inline LetterboxRect FitLetterbox(int32_t sourceWidth, int32_t sourceHeight, int32_t targetWidth,
                                  int32_t targetHeight) {
  const auto nearestEven = [](double value) { return static_cast<int32_t>(std::nearbyint(value)); };
  const double sourceRatio = static_cast<double>(sourceWidth) / sourceHeight;
  const double targetRatio = static_cast<double>(targetWidth) / targetHeight;
  LetterboxRect rect;
  if (targetRatio < sourceRatio) {
    rect.w = targetWidth;
    rect.h = nearestEven(targetWidth / sourceRatio);
  } else {
    rect.w = nearestEven(targetHeight * sourceRatio);
    rect.h = targetHeight;
  }
  rect.x = nearestEven((targetWidth - rect.w) / 2.0);
  rect.y = nearestEven((targetHeight - rect.h) / 2.0);
  return rect;
}

}  // namespace stillreel
