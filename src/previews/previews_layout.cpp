/*
 * Works out when each preview tile is due and where it lies, by arithmetic on the shape alone.
 * Times become cues, a cue's position in the list is its tile number, and that number gives sheet
 * and pixel offset. Placing tiles needs positive columns and rows, since it divides by them.
 */
#include "previews/previews_layout.h"

#include <algorithm>

#include "common/numbers.h"

namespace stillreel {

int32_t TileHeightFor(int32_t tileWidth, int32_t shownWidth, int32_t shownHeight) {
  // Without usable sizes the tile is square.
  if (tileWidth <= 0 || shownWidth <= 0 || shownHeight <= 0) return std::max(1, tileWidth);
  const double height = static_cast<double>(tileWidth) * shownHeight / shownWidth;
  return static_cast<int32_t>(std::max<int64_t>(1, RoundHalfEven(height)));
}

std::vector<PreviewCue> PreviewCues(int64_t durationMicroseconds, int64_t intervalMs) {
  std::vector<PreviewCue> cues;
  if (intervalMs <= 0) return cues;
  // A video of 25000400 microseconds ends at 25001 ms, so at 10000 ms the last cue is 20000 to
  // 25001.
  const int64_t endMs = std::max<int64_t>(1, (std::max<int64_t>(0, durationMicroseconds) + 999) / 1000);
  for (int64_t start = 0; cues.empty() || start * 1000 < durationMicroseconds; start += intervalMs)
    cues.push_back({start, std::min(start + intervalMs, endMs)});
  return cues;
}

TilePlace PlaceOfTile(const PreviewsShape& shape, int64_t tile) {
  const int64_t perSheet = shape.TilesPerSheet();
  // Tile 123 on 10 by 10 sheets of 320x180 tiles is number 23 on sheet 1, at x 960, y 360.
  const int64_t onSheet = tile % perSheet;
  return {tile / perSheet, static_cast<int32_t>(onSheet % shape.columns) * shape.tileWidth,
          static_cast<int32_t>(onSheet / shape.columns) * shape.tileHeight};
}

int64_t SheetCount(const PreviewsShape& shape, int64_t tiles) {
  const int64_t perSheet = shape.TilesPerSheet();
  return (tiles + perSheet - 1) / perSheet;
}

std::string SheetFolderName(const PreviewsShape& shape) {
  return std::to_string(shape.tileWidth) + " - " + std::to_string(shape.columns) + "x" + std::to_string(shape.rows);
}

std::string SheetPath(const PreviewsShape& shape, int64_t sheet) {
  return SheetFolderName(shape) + "/" + std::to_string(sheet) + ".jpg";
}

}  // namespace stillreel
