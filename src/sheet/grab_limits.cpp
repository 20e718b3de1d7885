#include "sheet/grab_limits.h"

#include "sheet/sheet_layout.h"
#include "common/picture_limits.h"
#include "video/core/frame_size_limit.h"

namespace stillreel {
namespace {

std::string Pair(int64_t a, int64_t b) { return std::to_string(a) + "x" + std::to_string(b); }

std::string LimitsText() {
  return "at most " + std::to_string(kMaxPictureSide) + " pixels a side and " +
         std::to_string(kMaxPicturePixels / 1'000'000) + " million pixels in all";
}

bool TooLarge(int64_t width, int64_t height) {
  return width > kMaxPictureSide || height > kMaxPictureSide ||
         (width > 0 && height > 0 && width * height > kMaxPicturePixels);
}

std::optional<std::string> RefuseStill(int64_t width, int64_t height) {
  // A still of zero or negative size fails at its load and shows the save failure.
  if (!TooLarge(width, height)) return std::nullopt;
  return "A picture of " + Pair(width, height) + " pixels is larger than Stillreel can make (" + LimitsText() + ").";
}

std::optional<std::string> RefuseSheet(const SizePair& grid, int64_t width, int64_t height) {
  const int64_t cells = int64_t{grid.first} * grid.second;
  if (cells > kMaxSheetCells)
    return "A contact sheet of " + Pair(grid.first, grid.second) + " cells has more than " +
           std::to_string(kMaxSheetCells) + " cells.";
  if (SheetFits(grid.first, grid.second, width, height)) return std::nullopt;
  const SheetSize sheet = SheetSizeFor(grid.first, grid.second, width, height);
  const std::string what = "A contact sheet of " + Pair(grid.first, grid.second) + " cells of " +
                           Pair(width, height) + " pixels would be " + Pair(sheet.width, sheet.height) + " pixels";
  if (TooLarge(sheet.width, sheet.height))
    return what + ", larger than Stillreel can make (" + LimitsText() + ").";
  return what + ", which no picture can be.";
}

}  // namespace

std::string RefusedVideo(std::string problem) {
  if (!problem.empty() && problem[0] >= 'a' && problem[0] <= 'z') problem[0] = static_cast<char>(problem[0] - 'a' + 'A');
  return problem + ".";
}

std::optional<std::string> RefuseOversizedJob(const SizePair& grid, const SizePair& cell,
                                              const SizePair& frameSize) {
  if (auto problem = OversizedFrameProblem({frameSize.first, frameSize.second})) return RefusedVideo(*problem);
  const bool ownSize = cell.first == -1 || cell.second == -1;
  const int64_t width = ownSize ? frameSize.first : cell.first;
  const int64_t height = ownSize ? frameSize.second : cell.second;
  if (int64_t{grid.first} * grid.second == 1) return RefuseStill(width, height);
  return RefuseSheet(grid, width, height);
}

}  // namespace stillreel
