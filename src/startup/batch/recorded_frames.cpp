#include "startup/batch/recorded_frames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include <nlohmann/json.hpp>

#include "common/unique_fd.h"
#include "common/value_rule.h"
#include "record/sheet_record.h"

namespace stillreel {
namespace {

using Json = nlohmann::json;

// A record of the largest grid is far below this; anything larger is not one.
constexpr int64_t kLargestRecordBytes = 64 * 1024 * 1024;
// The times travel as one argument of a batch copy, which Linux keeps below
// 128 KiB.
constexpr size_t kLargestTimesArgument = 128 * 1024 - 1;
constexpr int64_t kLargestSide = 1'000'000;
// A day and more of milliseconds would be no frame of any video.
constexpr double kLargestMilliseconds = 1e12;

RecordedFrames Problem(const std::string& why) {
  RecordedFrames frames;
  frames.problem = why;
  return frames;
}

// The member of an object, or null for a missing one and for a value that is
// no object.
const Json& Member(const Json& object, const char* name) {
  static const Json kMissing;
  if (!object.is_object()) return kMissing;
  const auto found = object.find(name);
  return found == object.end() ? kMissing : *found;
}

// A whole number from 1 to kLargestSide, or 0.
int64_t Side(const Json& value) {
  if (!value.is_number()) return 0;
  const double number = value.get<double>();
  if (number != std::floor(number) || number < 1 || number > static_cast<double>(kLargestSide)) return 0;
  return static_cast<int64_t>(number);
}

bool ReadPair(const Json& object, const char* first, const char* second, int64_t& a, int64_t& b) {
  a = Side(Member(object, first));
  b = Side(Member(object, second));
  return a > 0 && b > 0;
}

// The cells' time_ms values, rounded to the microsecond they were written with.
bool ReadTimes(const Json& cells, std::vector<int64_t>& times) {
  for (const Json& cell : cells) {
    const Json& time = Member(cell, "time_ms");
    if (!time.is_number()) return false;
    const double milliseconds = time.get<double>();
    if (!std::isfinite(milliseconds) || milliseconds < 0 || milliseconds > kLargestMilliseconds) return false;
    times.push_back(std::llround(milliseconds * 1000.0));
  }
  return true;
}

// The parser's reason without the library's tag: "parse error at line 1,
// column 12: syntax error while parsing ...", "number overflow parsing '1e400'".
std::string ParseProblem(const Json::exception& error) {
  const std::string what = error.what();
  const size_t tagEnd = what.find("] ");
  return "not JSON: " + (tagEnd == std::string::npos ? what : what.substr(tagEnd + 2));
}

}  // namespace

RecordedFrames RecordedFramesFromText(const std::string& text) {
  Json record;
  try {
    record = Json::parse(text);
  } catch (const Json::exception& error) {  // a parse error, or a number out of range
    return Problem(ParseProblem(error));
  }
  const Json& format = Member(record, "format");
  if (!format.is_string() || format.get<std::string>() != kRecordFormatName)
    return Problem(std::string("not a record (no \"format\": \"") + kRecordFormatName + "\")");
  const Json& version = Member(record, "format_version");
  if (!version.is_number() || version.get<double>() != kRecordFormatVersion)
    return Problem("a record of another format version");
  int64_t columns = 0, rows = 0, width = 0, height = 0;
  if (!ReadPair(Member(record, "grid"), "columns", "rows", columns, rows)) return Problem("no usable grid");
  if (!ReadPair(Member(record, "cell"), "width", "height", width, height)) return Problem("no usable cell size");
  const Json& cells = Member(record, "cells");
  const size_t cellCount = cells.is_array() ? cells.size() : 0;
  if (static_cast<int64_t>(cellCount) != columns * rows) return Problem("the cells do not fill the grid");
  RecordedFrames frames;
  if (!ReadTimes(cells, frames.cellTimesMicroseconds)) return Problem("a cell without a usable time_ms");
  if (JoinedTimes(frames.cellTimesMicroseconds).size() > kLargestTimesArgument) return Problem("too many cells");
  frames.grid = std::to_string(columns) + "x" + std::to_string(rows);
  frames.cellSize = std::to_string(width) + "x" + std::to_string(height);
  // What no job could make is refused here, once, not by every video.
  if (auto problem = ValueProblem(frames.grid, ValueForm::Grid)) return Problem("the grid " + frames.grid + " is " + *problem);
  if (auto problem = ValueProblem(frames.cellSize, ValueForm::CellSize))
    return Problem("the cell size " + frames.cellSize + " is " + *problem);
  return frames;
}

RecordedFrames ReadRecordedFrames(const std::string& path) {
  // Opening a FIFO would wait for a writer: only a regular file is a record.
  const UniqueFd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (!fd.valid() || fstat(fd.get(), &info) != 0) return Problem("cannot be read: " + std::string(std::strerror(errno)));
  if (!S_ISREG(info.st_mode)) return Problem("not a regular file");
  // Read in pieces, so that a huge file costs no more than the limit.
  std::string text;
  char piece[64 * 1024];
  for (;;) {
    const ssize_t got = read(fd.get(), piece, sizeof piece);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Problem("cannot be read: " + std::string(std::strerror(errno)));
    if (got == 0) break;
    text.append(piece, static_cast<size_t>(got));
    if (text.size() > static_cast<size_t>(kLargestRecordBytes)) return Problem("too large for a record");
  }
  return RecordedFramesFromText(text);
}

std::string JoinedTimes(const std::vector<int64_t>& times) {
  std::string text;
  for (size_t i = 0; i < times.size(); ++i) {
    if (i > 0) text += ',';
    text += std::to_string(times[i]);
  }
  return text;
}

bool SplitTimes(const std::string& text, std::vector<int64_t>& times) {
  times.clear();
  if (text.empty()) return true;
  const char* at = text.data();
  const char* end = text.data() + text.size();
  while (true) {
    int64_t value = 0;
    auto [stop, error] = std::from_chars(at, end, value);
    if (error != std::errc() || stop == at || value < 0) return false;
    times.push_back(value);
    if (stop == end) return true;
    if (*stop != ',') return false;
    at = stop + 1;
  }
}

}  // namespace stillreel
