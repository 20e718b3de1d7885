// Reading the frames of a record back (--frames-from), and the times'
// passage through one argument of a batch copy.
#include <gtest/gtest.h>

#include "record/sheet_record.h"
#include "startup/batch/recorded_frames.h"

namespace stillreel {
namespace {

// Checks a sheet record's text from both sides: SheetRecordJson writes a two-cell record, and
// RecordedFramesFromText has to give back its grid, cell size and times, or a problem for each bad
// text in a table. Times must also survive JoinedTimes and SplitTimes, and the last tests look at
// the encoding of paths and strings. The record built here serves the first and the last test, so
// a change to its values has to be matched in both.
SheetRecord TwoByOne() {
  SheetRecord record;
  record.videoPath = "/v/a \"b\".mkv";
  record.columns = 2;
  record.rows = 1;
  record.cellWidth = 160;
  record.cellHeight = 90;
  // The slot times differ from the frame times, by 1 and 891 microseconds, so a reader that took
  // the wrong one would be noticed.
  record.cells = {RecordedCell{5, 33366, 33367}, RecordedCell{std::nullopt, 1234567891, 1234567000}};
  return record;
}

TEST(RecordedFrames, AWrittenRecordReadsBackToItsGridCellSizeAndMicroseconds) {
  const RecordedFrames frames = RecordedFramesFromText(SheetRecordJson(TwoByOne()));
  ASSERT_EQ(frames.problem, "");
  EXPECT_EQ(frames.grid, "2x1");
  EXPECT_EQ(frames.cellSize, "160x90");
  EXPECT_EQ(frames.cellTimesMicroseconds, (std::vector<int64_t>{33366, 1234567891}));
}

// The separator goes before each cell but the first, so a count of 1 gives no comma. The range
// cases use this to fill their grids, which leaves the range as the only thing wrong with them.
std::string ManyCells(int count) {
  std::string cells;
  for (int i = 0; i < count; ++i) cells += std::string(i ? ", " : "") + R"({"time_ms": 0})";
  return cells;
}

TEST(RecordedFrames, UnusableRecordsSayWhy) {
  // Leaves the object open: a case adds its grid, cell size and cells, then the closing brace.
  const std::string head = R"({"format": "stillreel-sheet-record", "format_version": 1, )";
  const std::string cell = R"("cell": {"width": 10, "height": 10}, )";
  const struct {
    std::string text;
    const char* problem;
  } cases[] = {
      {"", "not JSON"},
      {"{\"format\": \"stillreel-sheet-record\"", "not JSON: parse error at line 1, column 36"},
      {R"({"format": "stillreel-sheet-record", "format_version": 1e400})", "not JSON: number overflow"},
      {std::string(1'000'000, '[') + std::string(1'000'000, ']'), "not a record"},
      {"[1, 2]", "not a record"},
      {"{}", "not a record"},
      {R"({"format": "stillreel-sheet-record", "format_version": 2})", "a record of another format version"},
      {head + R"("grid": {"columns": 0, "rows": 1}, )" + cell + R"("cells": []})", "no usable grid"},
      {head + R"("grid": {"columns": 1.5, "rows": 1}, )" + cell + R"("cells": []})", "no usable grid"},
      {head + R"("grid": {"columns": 1, "rows": 1}, "cell": {"width": "10", "height": 10}, "cells": []})",
       "no usable cell size"},
      {head + R"("grid": {"columns": 1, "rows": 2}, )" + cell + R"("cells": [{"time_ms": 1}]})",
       "the cells do not fill the grid"},
      {head + R"("grid": {"columns": 1, "rows": 1}, )" + cell + R"("cells": [{"time_ms": "1"}]})",
       "a cell without a usable time_ms"},
      {head + R"("grid": {"columns": 1, "rows": 1}, )" + cell + R"("cells": [{"time_ms": 1e300}]})",
       "a cell without a usable time_ms"},
      {head + R"("grid": {"columns": 1, "rows": 1}, )" + cell + R"("cells": [7]})", "a cell without a usable time_ms"},
      // Records the reader takes but no job could use.
      {head + R"("grid": {"columns": 1, "rows": 40000}, )" + cell + R"("cells": [)" + ManyCells(40000) + "]}",
       "the grid 1x40000 is out of range"},
      {head + R"("grid": {"columns": 1, "rows": 1}, "cell": {"width": 1000000, "height": 1000000}, "cells": [)" +
           ManyCells(1) + "]}",
       "the cell size 1000000x1000000 is out of range"},
  };
  for (const auto& c : cases) {
    const RecordedFrames frames = RecordedFramesFromText(c.text);
    // rfind from position 0 matches only at the start, so the parser's own detail may follow "not
    // JSON". An empty problem does not match either, so a bad record that is accepted fails here.
    EXPECT_EQ(frames.problem.rfind(c.problem, 0), 0u) << c.text << " gave " << frames.problem;
    EXPECT_TRUE(frames.cellTimesMicroseconds.empty() && frames.grid.empty()) << c.text;
  }
}

TEST(RecordedFrames, TimesPassThroughOneArgumentExactly) {
  // The last time is 2^53 + 1, which a double cannot hold: a detour through floating point would
  // give 9007199254740992.
  const std::vector<int64_t> times{0, 40000, 9007199254740993};
  // Starts filled, so a SplitTimes that appended would give 1,0,40000 and so on.
  std::vector<int64_t> back{1};
  EXPECT_EQ(JoinedTimes(times), "0,40000,9007199254740993");
  ASSERT_TRUE(SplitTimes(JoinedTimes(times), back));
  EXPECT_EQ(back, times);
  ASSERT_TRUE(SplitTimes("", back));
  EXPECT_TRUE(back.empty());
  for (const char* bad : {",", "1,", ",1", "1,,2", "-1", "1 ,2", "x", "99999999999999999999"})
    EXPECT_FALSE(SplitTimes(bad, back)) << bad;
}

TEST(SheetRecordText, PathsAreUtf8OrPercentEncodedBytes) {
  const struct {
    std::string bytes;
    bool utf8;
  } cases[] = {
      {"plain/a b.mkv", true},     {"caf\xc3\xa9", true},         {"\xe4\xb8\xad\xf0\x9f\x8e\xac", true},
      {"\xff", false},             {"\xc3", false},               {"\xc0\xaf", false} /* overlong */,
      {"\xed\xa0\x80", false} /* surrogate */, {"\xf4\x90\x80\x80", false} /* past U+10FFFF */,
      {"\xe2\x82", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsUtf8(c.bytes), c.utf8) << c.bytes;
  // The percent sign is itself encoded, as %25; otherwise a literal %20 in a path would decode to
  // a blank.
  EXPECT_EQ(PercentEncoded("/a b/%\xff~_.-Z9"), "/a%20b/%25%FF~_.-Z9");
}

TEST(SheetRecordText, StringsAreEscapedAndAnUnknownIndexIsNull) {
  SheetRecord record = TwoByOne();
  record.codec = "a\x01\\";
  const std::string text = SheetRecordJson(record);
  EXPECT_NE(text.find(R"("path": "/v/a \"b\".mkv")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("codec": "a\u0001\\")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"({"frame_index": 5, "time_ms": 33.366, "slot_time_ms": 33.367})"), std::string::npos) << text;
  // The pattern stops before slot_time_ms, so the way a whole 1234567 ms is written is left open.
  EXPECT_NE(text.find(R"({"frame_index": null, "time_ms": 1234567.891)"), std::string::npos) << text;
}

}  // namespace
}  // namespace stillreel
