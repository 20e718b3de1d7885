#pragma once
// Reads frame-server scripts: the small part of the AviSynth script language
// the program writes for its inputs. A script is untrusted input (a downloaded
// one can name anything), so the reader is strict: at most kMaxScriptBytes,
// one statement per line, and only these statements (names in any case):
//   SetMemoryMax(n)                     n megabytes for frames kept decoded,
//                                       clamped to kMin..kMaxMemoryMegabytes
//   DirectshowSource("path", name=value, ...)
//                                       the clip (named arguments are read and
//                                       ignored); a relative path is taken
//                                       from the script's folder
//   return last / last                  the result (the clip is always "last")
// Blank lines and "#" comments are skipped; a "return" ends the script.
// Anything else, or a script without a clip, is refused.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace stillreel {

inline constexpr int64_t kMaxScriptBytes = 64 * 1024;
inline constexpr int64_t kMinMemoryMegabytes = 8;
inline constexpr int64_t kMaxMemoryMegabytes = 4096;
inline constexpr int64_t kScriptDefaultMemoryMegabytes = 32;

struct FrameServerScript {
  std::string mediaPath;
  int64_t memoryMegabytes = kScriptDefaultMemoryMegabytes;
};

// The script's text, with scriptFolder used for relative media paths.
std::optional<FrameServerScript> ParseFrameServerScript(std::string_view text, const std::string& scriptFolder);

// Reads and parses the script file; nothing for a missing, oversized or bad
// script, and for anything that is not a regular file (or a link to one).
std::optional<FrameServerScript> ReadFrameServerScript(const std::string& scriptPath);
// The same from a descriptor opened as scriptPath (read from its start; the
// path gives relative media paths their folder).
std::optional<FrameServerScript> ReadFrameServerScriptFrom(int descriptor, const std::string& scriptPath);

}  // namespace stillreel
