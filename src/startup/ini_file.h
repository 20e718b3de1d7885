#pragma once
// A reader for hand-written settings files in the private-profile format:
//
//   [Setting]
//   Position = 12
//
// Section and key names match without regard to case and with blanks around
// them dropped; blanks around a value are dropped, then one pair of matching
// double or single quotes; a value is at most kMaxIniValueLength characters.
// CR LF and LF line ends and a UTF-8 byte-order mark are accepted. The first
// matching key wins. The file is only ever opened for reading, and only when it
// is a regular file (or a link to one): anything else reads as a missing file.
// Only the first kMaxIniFileBytes are read (a huge or sparse file costs no
// more than that); the rest, from the line the limit cuts, counts as absent.
#include <cstddef>
#include <string>

namespace stillreel {

inline constexpr size_t kMaxIniValueLength = 4095;
inline constexpr size_t kMaxIniFileBytes = 1024 * 1024;

// The value of key in section of file, or fallback when the file, the section
// or the key is missing.
std::string ReadIniValue(const std::string& section, const std::string& key, const std::string& file,
                         const std::string& fallback);

}  // namespace stillreel
