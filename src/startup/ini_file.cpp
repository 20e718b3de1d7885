#include "startup/ini_file.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

#include "common/standalone.h"

namespace stillreel {
namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

std::string_view DropMatchingQuotes(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// The name between "[" and "]" when the line is a section header.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = TrimBlanks(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return TrimBlanks(line.substr(1, close - 1));
}

// The value when the line is "key=value" for this key.
std::optional<std::string_view> ValueFor(std::string_view line, std::string_view key) {
  size_t equals = line.find('=');
  if (equals == std::string_view::npos || !EqualsIgnoringCase(TrimBlanks(line.substr(0, equals)), key))
    return std::nullopt;
  return DropMatchingQuotes(TrimBlanks(line.substr(equals + 1)));
}

// At most the first kMaxIniFileBytes of the file. A line the limit cuts is
// not in the file, so that a value is never read cut short.
std::optional<std::string> ReadHead(const std::string& file) {
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(file, error);
  std::ifstream in(file, std::ios::in | std::ios::binary);
  if (error || !in) return std::nullopt;
  // One byte more than the limit shows whether the file goes on past it.
  std::string head(static_cast<size_t>(std::min<uintmax_t>(size, kMaxIniFileBytes)) + 1, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  if (head.size() > kMaxIniFileBytes) {
    head.resize(kMaxIniFileBytes);
    const size_t lastLineEnd = head.rfind('\n');
    head.resize(lastLineEnd == std::string::npos ? 0 : lastLineEnd + 1);
  }
  return head;
}

}  // namespace

std::string ReadIniValue(const std::string& section, const std::string& key, const std::string& file,
                         const std::string& fallback) {
  // Only a regular file is read: opening a FIFO would wait for a writer, and a
  // device such as /dev/zero would give one endless line.
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return fallback;
  const std::optional<std::string> head = ReadHead(file);
  if (!head) return fallback;
  std::string_view rest = *head;
  bool inSection = false;
  for (bool first = true; !rest.empty(); first = false) {
    const size_t end = rest.find('\n');
    std::string_view text = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (first && text.starts_with(kUtf8ByteOrderMark)) text.remove_prefix(kUtf8ByteOrderMark.size());
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (auto name = SectionName(text)) {
      inSection = EqualsIgnoringCase(*name, section);
    } else if (inSection) {
      if (auto value = ValueFor(text, key)) return std::string(value->substr(0, kMaxIniValueLength));
    }
  }
  return fallback;
}

}  // namespace stillreel
