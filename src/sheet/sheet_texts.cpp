#include "sheet/sheet_texts.h"

#include <limits>

#include "common/path_helpers.h"
#include "common/time_format.h"
#include "version.h"

namespace stillreel {
namespace {

__extension__ typedef __int128 Wide;

constexpr int64_t kMillisecondsPerSecond = 1000;

}  // namespace

std::optional<int32_t> MillisecondsOf(const StreamTime& time) {
  if (time.timeBaseDen <= 0) return std::nullopt;
  const Wide scaled = Wide{time.ticks} * time.timeBaseNum * kMillisecondsPerSecond;
  if (scaled < 0) return std::nullopt;
  const Wide milliseconds = scaled / time.timeBaseDen;  // not negative: division cuts as floor does
  if (milliseconds > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(milliseconds);
}

bool LabelsNeedThousandths(int32_t durationMilliseconds, int64_t cells) {
  return cells > 0 && int64_t{durationMilliseconds} < (cells + 1) * kMillisecondsPerSecond;
}

std::string FileNameLine(const std::string& inputPath) { return "File Name: " + TextAfterLast(inputPath, '/'); }

std::optional<std::string> ResolutionLine(int32_t width, int32_t height, std::optional<int32_t> durationMilliseconds) {
  if (!durationMilliseconds) return std::nullopt;
  return "Resolution: " + std::to_string(width) + "x" + std::to_string(height) +
         " - Duration: " + FormatMilliseconds(*durationMilliseconds, false);
}

std::string ProductLineText() { return ProductLine(); }
std::string CopyrightLine() { return kCopyrightNotice; }
std::string HomePageLine() { return std::string("Home page: ") + kHomePageAddress; }

std::string CellLabel(int32_t milliseconds, bool withThousandths) {
  return FormatMilliseconds(milliseconds, withThousandths);
}

}  // namespace stillreel
