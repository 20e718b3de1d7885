#include "record/record_check.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "record/sheet_record.h"

namespace stillreel {
namespace {

// Far above the record of the largest sheet a run can make; a larger file is
// no record of ours, and is not read.
constexpr off_t kLargestRecordBytes = off_t{256} << 20;

}  // namespace

bool IsSheetRecordText(std::string_view text) {
  const nlohmann::json record = nlohmann::json::parse(text, nullptr, false);
  if (!record.is_object()) return false;
  const auto format = record.find("format");
  return format != record.end() && format->is_string() && format->get<std::string>() == kRecordFormatName;
}

std::optional<JobError> RefuseForeignRecord(const std::string& recordPath, bool derived) {
  struct stat entry {};
  if (!derived || lstat(recordPath.c_str(), &entry) != 0 || !S_ISREG(entry.st_mode)) return std::nullopt;
  if (entry.st_size <= kLargestRecordBytes) {
    std::ifstream file(recordPath, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.good() || file.eof())
      if (IsSheetRecordText(text)) return std::nullopt;
  }
  return JobError{MessageId::ForeignRecord, recordPath, "", {}};
}

}  // namespace stillreel
