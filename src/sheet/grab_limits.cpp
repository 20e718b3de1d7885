/*
 * Decides from sizes alone whether a job may run, and puts those sizes into the refusal.
 * RefuseOversizedJob tests the video's frames first, then the still or the sheet against the
 * picture limits, and last the side limit a WebP picture adds. The first refusal found is
 * returned; an empty optional lets the job go on.
 */
#include "sheet/grab_limits.h"

#include <string>
#include <vector>

#include "sheet/sheet_layout.h"
#include "common/picture_limits.h"
#include "video/core/frame_size_limit.h"

namespace stillreel {
namespace {

std::string Pair(int64_t a, int64_t b) { return std::to_string(a) + "x" + std::to_string(b); }

std::string LimitsText() {
  return FillText(MessageId::PictureLimits, "", "",
                  {std::to_string(kMaxPictureSide), std::to_string(kMaxPicturePixels / 1'000'000)});
}

JobError Refusal(MessageId what, std::vector<std::string> values) { return JobError{what, "", "", std::move(values)}; }

// The sides are tested first, so the product is taken only of sides within the limit. Without the
// sign tests two negative sides would multiply to a positive area.
bool TooLarge(int64_t width, int64_t height) {
  return width > kMaxPictureSide || height > kMaxPictureSide ||
         (width > 0 && height > 0 && width * height > kMaxPicturePixels);
}

// A WebP picture is refused before any frame is decoded, not at its save.
std::optional<JobError> RefuseForFormat(const std::string& formatText, int64_t width, int64_t height) {
  if (formatText != ".webp" || (width <= kMaxWebpSide && height <= kMaxWebpSide)) return std::nullopt;
  return Refusal(MessageId::WebpTooLarge, {Pair(width, height), std::to_string(kMaxWebpSide)});
}

std::optional<JobError> RefuseStill(int64_t width, int64_t height) {
  // A still of zero or negative size fails at its load and shows the save failure.
  if (!TooLarge(width, height)) return std::nullopt;
  return Refusal(MessageId::StillTooLarge, {Pair(width, height), LimitsText()});
}

std::optional<JobError> RefuseSheet(const SizePair& grid, int64_t width, int64_t height) {
  // Widened before multiplying: a 100000x100000 grid is 10,000,000,000 cells, past what 32 bits
  // hold.
  const int64_t cells = int64_t{grid.first} * grid.second;
  if (cells > kMaxSheetCells)
    return Refusal(MessageId::SheetTooManyCells, {Pair(grid.first, grid.second), std::to_string(kMaxSheetCells)});
  if (SheetFits(grid.first, grid.second, width, height)) return std::nullopt;
  const SheetSize sheet = SheetSizeFor(grid.first, grid.second, width, height);
  const std::vector<std::string> sizes{Pair(grid.first, grid.second), Pair(width, height),
                                       Pair(sheet.width, sheet.height)};
  // A sheet that SheetFits turns down while it is within the picture limits gets a message without
  // those limits, as they are not the cause.
  if (!TooLarge(sheet.width, sheet.height)) return Refusal(MessageId::SheetImpossible, sizes);
  return Refusal(MessageId::SheetTooLarge, {sizes[0], sizes[1], sizes[2], LimitsText()});
}

}  // namespace

std::optional<JobError> RefuseHugeFrames(const SizePair& frameSize, const std::string& file) {
  const auto problem = OversizedFrameProblem({frameSize.first, frameSize.second});
  if (!problem) return std::nullopt;
  return JobError{MessageId::FramesTooLarge, file, *problem, {}};
}

std::optional<JobError> RefuseOversizedJob(const SizePair& grid, const SizePair& cell, const SizePair& frameSize,
                                           const std::string& formatText) {
  if (auto refusal = RefuseHugeFrames(frameSize, "")) return refusal;
  // A -1 on one side drops the other side too: a 320x-1 cell of a 1920x1080 video counts as
  // 1920x1080, as in CellSizeFor.
  const bool ownSize = cell.first == -1 || cell.second == -1;
  const int64_t width = ownSize ? frameSize.first : cell.first;
  const int64_t height = ownSize ? frameSize.second : cell.second;
  if (int64_t{grid.first} * grid.second == 1) {
    if (auto refusal = RefuseStill(width, height)) return refusal;
    return RefuseForFormat(formatText, width, height);
  }
  if (auto refusal = RefuseSheet(grid, width, height)) return refusal;
  // The format's side limit is held against the whole sheet, so small cells in a large grid can
  // still be refused.
  const SheetSize sheet = SheetSizeFor(grid.first, grid.second, width, height);
  return RefuseForFormat(formatText, sheet.width, sheet.height);
}

}  // namespace stillreel
