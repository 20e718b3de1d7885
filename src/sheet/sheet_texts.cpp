#include "sheet/sheet_texts.h"

#include <limits>

#include "common/numbers.h"
#include "common/path_helpers.h"
#include "common/time_format.h"
#include "version.h"

namespace stillreel {

std::optional<int32_t> FramesToMilliseconds(int64_t frames, int16_t fps) {
  if (fps == 0) return std::nullopt;
  constexpr double kMillisecondsPerSecond = 1000;
  const double milliseconds = static_cast<double>(frames) / fps * kMillisecondsPerSecond;
  // Checked before rounding: a value inside the 32-bit range also rounds to one inside it.
  if (milliseconds < std::numeric_limits<int32_t>::min() || milliseconds > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  return static_cast<int32_t>(RoundHalfEven(milliseconds));
}

std::string FileNameLine(const std::string& inputPath) { return "File Name: " + TextAfterLast(inputPath, '/'); }

std::optional<std::string> ResolutionLine(int32_t width, int32_t height, int32_t lengthFrames, int16_t fps) {
  const std::optional<int32_t> duration = FramesToMilliseconds(lengthFrames, fps);
  if (!duration) return std::nullopt;
  return "Resolution: " + std::to_string(width) + "x" + std::to_string(height) +
         " - Duration: " + FormatMilliseconds(*duration, false);
}

std::string ProductLineText() { return ProductLine(); }
std::string CopyrightLine() { return kCopyrightNotice; }
std::string HomePageLine() { return std::string("Home page: ") + kHomePageAddress; }

std::optional<std::string> CellLabel(int32_t stamp, int16_t fps) {
  const std::optional<int32_t> milliseconds = FramesToMilliseconds(stamp, fps);
  if (!milliseconds) return std::nullopt;
  return FormatMilliseconds(*milliseconds, false);
}

}  // namespace stillreel
