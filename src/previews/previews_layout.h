#pragma once
// Where every seek-bar preview goes: the times of the tiles, the tile's size
// from the video's displayed shape, and each tile's sheet and place on it.
#include <cstdint>
#include <string>
#include <vector>

namespace stillreel {

inline constexpr int64_t kDefaultPreviewIntervalMs = 10000;
inline constexpr int32_t kDefaultPreviewColumns = 10;
inline constexpr int32_t kDefaultPreviewRows = 10;
inline constexpr int32_t kDefaultPreviewWidth = 320;
// A tile every 10 s for 277 hours; a bound on the frames one video's previews
// decode and on the single-frame JPEGs a BIF holds in memory.
inline constexpr int64_t kMaxPreviewTiles = 100000;

struct PreviewsShape {
  int64_t intervalMs = kDefaultPreviewIntervalMs;
  int32_t columns = kDefaultPreviewColumns;
  int32_t rows = kDefaultPreviewRows;
  int32_t tileWidth = kDefaultPreviewWidth;
  int32_t tileHeight = 0;  // from the displayed shape (TileHeightFor)
  int32_t TilesPerSheet() const { return columns * rows; }
};

// The tile height for a tile width, keeping the displayed width:height
// (rotation and pixel shape already applied), rounded to nearest, ties to
// even, at least 1.
int32_t TileHeightFor(int32_t tileWidth, int32_t shownWidth, int32_t shownHeight);

// One preview: the cue [startMs, endMs) after the first frame's start; the
// tile shows the frame on screen at startMs.
struct PreviewCue {
  int64_t startMs = 0;
  int64_t endMs = 0;
};

// A tile every interval from 0 while it starts before the end of the video
// (durationMicroseconds after the first frame's start); the last cue ends at
// the end, rounded up to the millisecond so that no cue is empty. At least
// one tile, even for a video shorter than a millisecond.
std::vector<PreviewCue> PreviewCues(int64_t durationMicroseconds, int64_t intervalMs);

struct TilePlace {
  int64_t sheet = 0;  // from 0
  int32_t x = 0, y = 0;
};
// Tile i (from 0): row by row, left to right, a new sheet every columns x rows.
TilePlace PlaceOfTile(const PreviewsShape& shape, int64_t tile);
int64_t SheetCount(const PreviewsShape& shape, int64_t tiles);

// The folder of the sheets inside a video's previews folder, as Jellyfin
// keeps its trickplay: "320 - 10x10".
std::string SheetFolderName(const PreviewsShape& shape);
// A sheet's path below the previews folder: "320 - 10x10/0.jpg".
std::string SheetPath(const PreviewsShape& shape, int64_t sheet);

}  // namespace stillreel
