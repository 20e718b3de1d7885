/*
 * Saves job settings by merging them into the text of an existing INI file rather than writing a
 * fresh one. SettingsFileToWrite picks the path, and WriteSettingsFile resolves a link, makes the
 * folders, reads the old text, has SettingsTextWith edit it line by line and passes the result to
 * ReplaceWith. Failures travel back as text, with an empty string for success, so errno has to be
 * read before another call can change it.
 */
#include "startup/settings_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "common/path_helpers.h"
#include "common/picture_format.h"
#include "common/standalone.h"
#include "common/unique_fd.h"
#include "startup/settings.h"

namespace stillreel {
namespace {

namespace fs = std::filesystem;

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0644;

using KeyValues = std::vector<std::pair<std::string, std::string>>;

// A value the reader would read back otherwise goes between double quotes:
// one with blanks at either end, or that starts and ends with the same quote.
std::string Written(const std::string& value) {
  // The empty test comes first because front() and back() need at least one character.
  const bool blankAtEnd = !value.empty() && (value.front() == ' ' || value.front() == '\t' ||
                                             value.back() == ' ' || value.back() == '\t');
  // The size test keeps a lone quote character from counting as a pair. For example 'x' becomes
  // "'x'", while a single ' is written as it is.
  const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                      value.back() == value.front();
  return blankAtEnd || quoted ? '"' + value + '"' : value;
}

// The order here is the order in which missing keys are added to a file. Format and Pick are
// written as words, and a PickShots other than 1 gives "even".
KeyValues KeysOf(const JobSettings& job) {
  return {{"Position", std::to_string(job.Position)},
          {"ScreenSize", Written(job.ScreenSize)},
          {"Thumbnails", Written(job.Thumbnails)},
          {"Quality", std::to_string(job.Quality)},
          {"Format", PictureFormatName(job.Format)},
          {"AVSInput", std::to_string(job.AVSInput)},
          {"Record", std::to_string(job.Record)},
          {"PictureFolder", Written(job.PictureFolder)},
          {"SkipBlank", std::to_string(job.SkipBlank)},
          {"Pick", job.PickShots == 1 ? "shots" : "even"}};
}

// A carriage return at a line's end is dropped, so a file with CR LF endings is written back with
// LF. A last line without a newline still counts as a line.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Sets name only when it returns true. The view points into the caller's line, so it must be used
// before that line changes. Text after the closing bracket is ignored.
bool IsSectionHeader(std::string_view line, std::string_view* name) {
  line = TrimBlanks(line);
  if (line.empty() || line.front() != '[') return false;
  const size_t close = line.find(']');
  if (close == std::string_view::npos) return false;
  *name = TrimBlanks(line.substr(1, close - 1));
  return true;
}

// The key of a "key=value" line, trimmed.
std::string_view KeyOf(std::string_view line) {
  const size_t equals = line.find('=');
  return equals == std::string_view::npos ? std::string_view{} : TrimBlanks(line.substr(0, equals));
}

std::string ParentOf(const std::string& path) { return TextBefore(path, kPathSeparator, true); }

// Works upwards until it meets a folder that exists or an empty path, then creates the missing
// ones on the way back down.
bool MakeFolders(const std::string& folder) {
  if (folder.empty()) return true;
  struct stat info {};
  if (stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  if (!MakeFolders(ParentOf(folder))) return false;
  // EEXIST counts as success, since another process may have made the folder after the stat above.
  return mkdir(folder.c_str(), kFolderMode) == 0 || errno == EEXIST;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Beside the target, then renamed over it.
std::string ReplaceWith(const std::string& path, const std::string& text) {
  // The temporary file shares the target's folder, which keeps the rename within one directory;
  // mkstemp fills in the X's in place.
  std::string temporary = path + ".XXXXXX";
  UniqueFd fd(mkstemp(temporary.data()));
  if (!fd.valid()) return std::strerror(errno);
  // mkstemp creates the file readable by its owner alone; this gives it the usual mode of a
  // settings file.
  fchmod(fd.get(), kFileMode);
  size_t written = 0;
  // write may take only part of the text or be interrupted by a signal, so it goes on from the
  // count reached so far.
  while (written < text.size()) {
    const ssize_t n = write(fd.get(), text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  const int error = written < text.size() ? errno : 0;
  // The order matters: the data is flushed and the descriptor closed without error before the
  // rename, so a failure in either leaves the old file in place.
  if (error != 0 || fsync(fd.get()) != 0 || !fd.CloseChecked() || rename(temporary.c_str(), path.c_str()) != 0) {
    // The reason is taken before unlink, which may change errno.
    const std::string why = std::strerror(error != 0 ? error : errno);
    unlink(temporary.c_str());
    return why;
  }
  return {};
}

}  // namespace

std::string SettingsFileToWrite(const std::string& programFolder, const std::string& baseName) {
  const std::vector<std::string> places = SettingsSearchPaths(programFolder, baseName);
  const std::string inForce = FindSettingsFile(programFolder, baseName);
  // The first place is beside the program; with a user folder, the second is the user's file.
  const bool userFolderKnown = places.size() == 3;
  // Without a user folder there are two places and places[1] is the installed defaults, so it must
  // not be accepted as a file to write.
  if (!inForce.empty() && (inForce == places[0] || (userFolderKnown && inForce == places[1]))) return inForce;
  return userFolderKnown ? places[1] : std::string{};
}

std::string SettingsTextWith(const std::string& oldText, const JobSettings& job) {
  KeyValues keys = KeysOf(job);
  std::vector<bool> done(keys.size(), false);
  std::vector<std::string> lines = LinesOf(oldText);
  size_t firstSectionEnd = std::string::npos;  // where missing keys go
  bool inSection = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view name;
    if (IsSectionHeader(lines[i], &name)) {
      inSection = EqualsIgnoringCase(name, kSettingsSection);
      // Only the first matching header sets the insertion point, though keys are also replaced in
      // later sections of the same name.
      if (inSection && firstSectionEnd == std::string::npos) firstSectionEnd = i + 1;
      continue;
    }
    if (!inSection) continue;
    const std::string key(KeyOf(lines[i]));  // a copy: the line may be replaced below
    for (size_t k = 0; k < keys.size(); ++k) {
      // A key already done is skipped, so a repeated line for it stays as it was. A commented line
      // such as "; Quality=70" does not match, as its key is "; Quality".
      if (done[k] || key.empty() || !EqualsIgnoringCase(key, keys[k].first)) continue;
      lines[i] = keys[k].first + "=" + keys[k].second;
      done[k] = true;
      break;
    }
  }
  std::vector<std::string> missing;
  for (size_t k = 0; k < keys.size(); ++k)
    if (!done[k]) missing.push_back(keys[k].first + "=" + keys[k].second);
  if (firstSectionEnd == std::string::npos) {
    lines.push_back("[" + std::string(kSettingsSection) + "]");
    firstSectionEnd = lines.size();
  }
  // Missing keys go directly below the header. With "[Setting]" and "Quality=70" as the old text,
  // nine new lines come between the header and the replaced Quality line.
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(firstSectionEnd), missing.begin(), missing.end());
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::string WriteSettingsFile(const std::string& path, const JobSettings& job) {
  if (path.empty()) return "there is no configuration folder (neither XDG_CONFIG_HOME nor HOME is set)";
  std::error_code error;
  const bool link = fs::is_symlink(fs::symlink_status(path, error));
  // Renaming over the link itself would replace it with a plain file, so the write goes to the
  // file it leads to.
  const std::string target = link ? fs::canonical(path, error).native() : path;
  // The error counts only for a link, because a path that does not exist yet may set it too. A
  // link that leads nowhere ends here with nothing written.
  if (link && error) return error.message();
  if (!MakeFolders(ParentOf(target))) return std::strerror(errno);
  const std::string oldText = FileExists(target) ? ReadAll(target) : std::string{};
  return ReplaceWith(target, SettingsTextWith(oldText, job));
}

}  // namespace stillreel
