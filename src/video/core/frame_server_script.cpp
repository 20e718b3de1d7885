/*
 * Turns a script's text into a media path and a memory allowance, folding one line at a time into
 * a single result. Both file readers load at most one byte past the limit, then hand the text and
 * the script's folder to the same parser. Each line says to go on, stop or refuse: a refusal
 * discards what was gathered, while a return keeps it and leaves later lines unchecked.
 */
#include "video/core/frame_server_script.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <vector>

#include "video/core/script_line.h"

namespace stillreel {
namespace {

enum class LineResult { Continue, Return, Refused };

// Keeps the trailing slash so that a relative path can be appended as it is: "/a/b.avs" gives
// "/a/". A bare "b.avs" gives an empty folder, which leaves relative paths to the working
// directory.
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string{} : path.substr(0, slash + 1);
}

std::string ResolveMediaPath(const std::string& path, const std::string& scriptFolder) {
  if (path.empty() || path.front() == '/') return path;
  return scriptFolder + path;
}

LineResult ApplyCall(const ScriptCall& call, FrameServerScript& script, bool& haveClip,
                     const std::string& scriptFolder) {
  if (EqualsIgnoringCase(call.name, "SetMemoryMax")) {
    if (call.arguments.size() != 1 || !call.arguments[0].number) return LineResult::Refused;
    // An out-of-range number is adjusted, not refused: 1 becomes 8 and 9000 becomes 4096.
    script.memoryMegabytes = std::clamp(*call.arguments[0].number, kMinMemoryMegabytes, kMaxMemoryMegabytes);
    return LineResult::Continue;
  }
  if (EqualsIgnoringCase(call.name, "DirectshowSource")) {
    if (call.arguments.empty() || !call.arguments[0].text || !call.arguments[0].name.empty())
      return LineResult::Refused;
    // Only the first argument may be positional, so a second unnamed one refuses the whole script.
    for (size_t i = 1; i < call.arguments.size(); ++i)
      if (call.arguments[i].name.empty()) return LineResult::Refused;
    script.mediaPath = ResolveMediaPath(*call.arguments[0].text, scriptFolder);
    // A later source call replaces the earlier one, this flag included: an empty path after a good
    // one leaves the script without a clip.
    haveClip = !call.arguments[0].text->empty();
    return LineResult::Continue;
  }
  return LineResult::Refused;
}

LineResult ApplyLine(std::string_view line, FrameServerScript& script, bool& haveClip,
                     const std::string& scriptFolder) {
  std::string_view statement = StatementOf(line);
  if (statement.empty()) return LineResult::Continue;
  if (IsReturnLast(statement)) return LineResult::Return;
  if (EqualsIgnoringCase(statement, "last")) return LineResult::Continue;
  std::optional<ScriptCall> call = ParseScriptCall(statement);
  if (!call) return LineResult::Refused;
  return ApplyCall(*call, script, haveClip, scriptFolder);
}

}  // namespace

std::optional<FrameServerScript> ParseFrameServerScript(std::string_view text, const std::string& scriptFolder) {
  if (static_cast<int64_t>(text.size()) > kMaxScriptBytes) return std::nullopt;
  FrameServerScript script;
  bool haveClip = false;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline empties text, which ends the loop.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    LineResult result = ApplyLine(line, script, haveClip, scriptFolder);
    if (result == LineResult::Refused) return std::nullopt;
    if (result == LineResult::Return) break;
  }
  if (!haveClip) return std::nullopt;
  return script;
}

std::optional<FrameServerScript> ReadFrameServerScript(const std::string& scriptPath) {
  // Opening a FIFO would wait for a writer: only a regular file is a script.
  std::error_code error;
  if (!std::filesystem::is_regular_file(scriptPath, error)) return std::nullopt;
  std::ifstream file(scriptPath, std::ios::binary);
  if (!file) return std::nullopt;
  // One byte more than allowed tells an oversized script from one that fits.
  std::vector<char> buffer(static_cast<size_t>(kMaxScriptBytes) + 1);
  file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  std::streamsize got = file.gcount();
  if (got > kMaxScriptBytes) return std::nullopt;
  return ParseFrameServerScript(std::string_view(buffer.data(), static_cast<size_t>(got)), FolderOf(scriptPath));
}

std::optional<FrameServerScript> ReadFrameServerScriptFrom(int descriptor, const std::string& scriptPath) {
  struct stat info {};
  // Checks the open descriptor rather than the path, so the file tested is the one read even if
  // the path has since been replaced.
  if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  std::vector<char> buffer(static_cast<size_t>(kMaxScriptBytes) + 1);
  size_t got = 0;
  while (got < buffer.size()) {
    // The explicit offset leaves the descriptor's own position unused and unmoved. A short read
    // goes on from got, and an interrupted one is tried again.
    const ssize_t read = pread(descriptor, buffer.data() + got, buffer.size() - got, static_cast<off_t>(got));
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) return std::nullopt;
    if (read == 0) break;
    got += static_cast<size_t>(read);
  }
  if (static_cast<int64_t>(got) > kMaxScriptBytes) return std::nullopt;
  return ParseFrameServerScript(std::string_view(buffer.data(), got), FolderOf(scriptPath));
}

}  // namespace stillreel
