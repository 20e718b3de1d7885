#include "startup/batch/recorded_frames.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "common/sheet_record.h"
#include "common/unique_fd.h"
#include "common/value_rule.h"

namespace stillreel {
namespace {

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

// A whole number from 1 to kLargestSide, or 0.
int64_t Side(const QJsonValue& value) {
  if (!value.isDouble()) return 0;
  const double number = value.toDouble();
  if (number != std::floor(number) || number < 1 || number > static_cast<double>(kLargestSide)) return 0;
  return static_cast<int64_t>(number);
}

bool ReadPair(const QJsonObject& object, const char* first, const char* second, int64_t& a, int64_t& b) {
  a = Side(object.value(QLatin1String(first)));
  b = Side(object.value(QLatin1String(second)));
  return a > 0 && b > 0;
}

// The cells' time_ms values, rounded to the microsecond they were written with.
bool ReadTimes(const QJsonArray& cells, std::vector<int64_t>& times) {
  for (const QJsonValue& cell : cells) {
    const QJsonValue time = cell.toObject().value(QLatin1String("time_ms"));
    if (!time.isDouble()) return false;
    const double milliseconds = time.toDouble();
    if (!std::isfinite(milliseconds) || milliseconds < 0 || milliseconds > kLargestMilliseconds) return false;
    times.push_back(std::llround(milliseconds * 1000.0));
  }
  return true;
}

}  // namespace

RecordedFrames RecordedFramesFromText(const std::string& text) {
  QJsonParseError error{};
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray(text.data(), static_cast<qsizetype>(text.size())), &error);
  if (error.error != QJsonParseError::NoError) return Problem("not JSON: " + error.errorString().toStdString());
  const QJsonObject record = document.object();
  if (record.value(QLatin1String("format")).toString().toStdString() != kRecordFormatName)
    return Problem(std::string("not a record (no \"format\": \"") + kRecordFormatName + "\")");
  if (record.value(QLatin1String("format_version")).toInt(-1) != kRecordFormatVersion)
    return Problem("a record of another format version");
  int64_t columns = 0, rows = 0, width = 0, height = 0;
  if (!ReadPair(record.value(QLatin1String("grid")).toObject(), "columns", "rows", columns, rows))
    return Problem("no usable grid");
  if (!ReadPair(record.value(QLatin1String("cell")).toObject(), "width", "height", width, height))
    return Problem("no usable cell size");
  const QJsonArray cells = record.value(QLatin1String("cells")).toArray();
  if (cells.size() != columns * rows) return Problem("the cells do not fill the grid");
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
