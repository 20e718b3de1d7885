#include "startup/ini_file.h"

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

}  // namespace

std::string ReadIniValue(const std::string& section, const std::string& key, const std::string& file,
                         const std::string& fallback) {
  // Only a regular file is read: opening a FIFO would wait for a writer, and a
  // device such as /dev/zero would give one endless line.
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return fallback;
  std::ifstream in(file, std::ios::in | std::ios::binary);
  if (!in) return fallback;
  std::string line;
  bool inSection = false;
  for (bool first = true; std::getline(in, line); first = false) {
    std::string_view text = line;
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
