/*
 * Turns stream times and video facts into the sheet's printed lines. TimeInUnits does the exact
 * conversion, and MillisecondsOf narrows its result to the 32-bit range the labels and the
 * duration use. A time that does not fit comes back as nothing, never as a wrapped number.
 */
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

std::optional<int64_t> TimeInUnits(const StreamTime& time, int64_t unitsPerSecond) {
  if (time.timeBaseDen <= 0) return std::nullopt;
  // The product can pass 64 bits although the quotient fits, so it is formed in 128 bits.
  const Wide scaled = Wide{time.ticks} * time.timeBaseNum * unitsPerSecond;
  Wide quotient = scaled / time.timeBaseDen;
  // With -3 ticks of 1/2 s in whole seconds, -3 / 2 gives -1 and this makes it -2.
  if (scaled % time.timeBaseDen != 0 && scaled < 0) --quotient;  // division cuts towards zero
  if (quotient > std::numeric_limits<int64_t>::max() || quotient < std::numeric_limits<int64_t>::min())
    return std::nullopt;
  return static_cast<int64_t>(quotient);
}

std::optional<int32_t> MillisecondsOf(const StreamTime& time) {
  const std::optional<int64_t> milliseconds = TimeInUnits(time, kMillisecondsPerSecond);
  if (!milliseconds || *milliseconds < 0 || *milliseconds > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(*milliseconds);
}

bool LabelsNeedThousandths(int32_t durationMilliseconds, int64_t cells) {
  // Nine cells make ten steps: 9999 ms needs thousandths, 10000 ms does not. The sum is done in 64
  // bits, and no cells means no labels to tell apart.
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
