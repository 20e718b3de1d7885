#pragma once
// `--frames-from SHEET.json`: the grid, the cell size and the cells' times of
// a record written beside a picture (record/sheet_record.h), so that another
// file's sheet shows the frames on screen at the same times.
#include <cstdint>
#include <string>
#include <vector>

namespace stillreel {

struct RecordedFrames {
  std::string grid;      // "CxR"
  std::string cellSize;  // "WxH"
  std::vector<int64_t> cellTimesMicroseconds;  // after the first frame's start, in the cells' order
  std::string problem;   // empty when the record was usable; else why not, for one line
};

// Reads the record at path (bytes); a file that is missing, too large, not
// JSON or not a whole record gives a problem, never a partial answer.
RecordedFrames ReadRecordedFrames(const std::string& path);
// The same on the record's text.
RecordedFrames RecordedFramesFromText(const std::string& text);

// The times as one argument of a batch copy, joined with commas, and back.
// Splitting gives nothing for text that is not such a list.
std::string JoinedTimes(const std::vector<int64_t>& times);
bool SplitTimes(const std::string& text, std::vector<int64_t>& times);

}  // namespace stillreel
