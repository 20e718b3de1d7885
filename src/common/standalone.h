#pragma once
// Small rules on texts, files and sizes that every layer shares. Header-only,
// standard C++ and POSIX only: the video core, which the frame-server module
// links without the rest of common, uses them too.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace stillreel {

inline constexpr int64_t kBytesPerMegabyte = 1024 * 1024;

// Space and tab: the blanks around a setting, a number or a key.
inline constexpr std::string_view kBlanks = " \t";

// The text without the given blanks at either end.
constexpr std::string_view TrimBlanks(std::string_view text, std::string_view blanks = kBlanks) {
  while (!text.empty() && blanks.find(text.front()) != std::string_view::npos) text.remove_prefix(1);
  while (!text.empty() && blanks.find(text.back()) != std::string_view::npos) text.remove_suffix(1);
  return text;
}

// ASCII only, whatever the locale: names and keywords are ASCII, and a byte of
// a UTF-8 path must never change.
constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// True only for an existing regular file (not a folder, device or FIFO); every
// failure of the query, the empty path included, gives false.
inline bool FileExists(const std::string& path) {
  if (path.empty()) return false;
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace stillreel
