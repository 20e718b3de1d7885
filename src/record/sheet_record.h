#pragma once
// The record beside a picture, `<picture>.json`: which video it was made of
// and which frame each cell shows, so that the same frames can be taken again
// (`--frames-from`). The schema is data/stillreel-record.schema.json. Times
// are after the first frame's start, in microseconds here and written as
// milliseconds with three decimals.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace stillreel {

inline constexpr const char* kRecordFormatName = "stillreel-sheet-record";
inline constexpr int kRecordFormatVersion = 1;
inline constexpr const char* kRecordExtension = ".json";

struct RecordedCell {
  std::optional<int64_t> frameIndex;  // nothing: the frame is on screen at no index
  int64_t timeMicroseconds = 0;       // the frame's presentation time, cut to the microsecond
  int64_t slotMicroseconds = 0;       // the time the cell's slot asked for, to the nearest microsecond
  bool movedForBlank = false;         // the slot's frame was blank: a frame near it is shown ("moved": "blank")
  // The cell's frame was picked from a shot: where the shot starts and ends.
  std::optional<int64_t> shotStartMicroseconds = std::nullopt;
  std::optional<int64_t> shotEndMicroseconds = std::nullopt;
};

struct SheetRecord {
  std::string videoPath;  // bytes, as named
  std::string videoAbsolutePath;  // bytes; empty: not known (left out)
  int64_t videoBytes = 0;
  std::string videoModified;  // record/video_identity.h's ModifiedTimeText; empty: left out
  std::string container;  // the demuxer's name
  std::string codec;
  int32_t width = 0, height = 0;  // displayed
  int32_t rateNumerator = 0, rateDenominator = 0;
  bool rateStated = false;  // false: the rate is a stand-in the stream does not state
  int64_t frameCount = 0;
  int64_t durationMicroseconds = 0;
  int32_t columns = 1, rows = 1;
  int32_t cellWidth = 0, cellHeight = 0;
  std::string colourWarning;  // "" when the video's colours show right
  std::optional<int32_t> headerMissingGlyphs;  // of a sheet's header: characters no font could draw
  std::vector<RecordedCell> cells;  // row by row, left to right
  // The picture a record beside it belongs to: its size and the SHA-256 of its
  // bytes (lower-case hexadecimal). Nothing in the record inside the picture.
  std::optional<int64_t> pictureBytes;
  std::string pictureSha256;
};

// The record's text: UTF-8 JSON, ending in a line feed.
std::string SheetRecordJson(const SheetRecord& record);

// The record's path beside a picture.
inline std::string SheetRecordPath(const std::string& picturePath) { return picturePath + kRecordExtension; }

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points past U+10FFFF).
bool IsUtf8(const std::string& bytes);
// Every byte but A-Z a-z 0-9 - . _ ~ / as %XX (upper-case hex), so any bytes
// come back exactly.
std::string PercentEncoded(const std::string& bytes);

}  // namespace stillreel
