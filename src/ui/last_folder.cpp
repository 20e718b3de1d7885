/*
 * Keeps two folders per user in a small text file, one line for each key. Both remembering calls
 * go through one function that cuts the folder out of a path, reads the other key's present value
 * back from the file, and then replaces the file as a whole. Both reading calls scan the file anew
 * and check that the folder still exists, so nothing is cached and a deleted folder falls back to
 * the caller's default. Values are escaped on writing and unescaped on reading.
 */
#include "ui/last_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace stillreel {
namespace {

constexpr const char* kFolderKey = "LastFolder=";
constexpr const char* kSaveFolderKey = "SaveFolder=";
// A rewrite carries over just the keys listed here, so a key left out would vanish from the file
// at the next save. RememberFolderOf compares them by pointer: pass these constants, not equal
// text.
constexpr const char* kStateKeys[] = {kFolderKey, kSaveFolderKey};

bool IsFolder(const std::string& path) {
  struct stat info {};
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string StateHome() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && state[0] == '/') return state;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/state";
  return "";
}

// The path keeps to one line: '%', CR and LF are written as %25, %0D and %0A.
std::string Escaped(const std::string& path) {
  std::string text;
  for (char c : path) {
    if (c == '%') text += "%25";
    else if (c == '\r') text += "%0D";
    else if (c == '\n') text += "%0A";
    else text += c;
  }
  return text;
}

std::string Unescaped(const std::string& text) {
  std::string path;
  for (size_t i = 0; i < text.size(); ++i) {
    // Near the end substr yields fewer than three characters, which match no code and are copied
    // as they are. Decoding is a single pass: "a%250A" becomes "a%0A", and the result is not
    // decoded again.
    const std::string code = text.substr(i, 3);
    if (code == "%25") path += '%';
    else if (code == "%0D") path += '\r';
    else if (code == "%0A") path += '\n';
    else {
      path += text[i];
      continue;
    }
    i += 2;
  }
  return path;
}

std::string Remembered(const char* key) {
  const std::string file = StateFilePath();
  if (file.empty()) return "";
  std::ifstream in(file, std::ios::binary);
  std::string line;
  // The key must stand at the very start of the line, and the first match wins. A file that cannot
  // be opened fails the first getline and gives "".
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return Unescaped(line.substr(std::string(key).size()));
  return "";
}

// Makes each missing folder of the path, private to the user.
bool MakeFolders(const std::string& folder) {
  // The search starts at 1 to pass over the root slash: "/a/b" tries "/a", then "/a/b" once no
  // slash is left.
  for (size_t slash = folder.find('/', 1); ; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (!IsFolder(part) && mkdir(part.c_str(), 0700) != 0) return false;
    if (slash == std::string::npos) return true;
  }
}

}  // namespace

std::string StateFilePath() {
  const std::string home = StateHome();
  return home.empty() ? "" : home + "/stillreel/state";
}

std::string OpenDialogStartFolder() {
  const std::string folder = Remembered(kFolderKey);
  if (IsFolder(folder)) return folder;
  const char* home = std::getenv("HOME");
  return home ? home : "/";
}

std::string RememberedSaveFolder() {
  const std::string folder = Remembered(kSaveFolderKey);
  return IsFolder(folder) ? folder : "";
}

namespace {

// Sets key to the folder of path and keeps the state file's other keys.
void RememberFolderOf(const char* key, const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return;  // a bare name: no folder to speak of
  // "/clip.mkv" gives "/", where a plain cut would give an empty folder; "/v/clip.mkv" gives "/v".
  const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  const std::string file = StateFilePath();
  if (file.empty() || !MakeFolders(file.substr(0, file.rfind('/')))) return;
  std::string text;
  for (const char* other : kStateKeys) {
    const std::string value = other == key ? folder : Remembered(other);
    if (!value.empty()) text += other + Escaped(value) + '\n';
  }
  // Written beside the state file and renamed over it, so a reader never
  // meets half a file.
  const std::string temporary = file + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    // The flush brings out a write error, such as a full disk, before the rename can replace the
    // good file.
    if (!out.flush()) {
      std::remove(temporary.c_str());
      return;
    }
  }
  if (std::rename(temporary.c_str(), file.c_str()) != 0) std::remove(temporary.c_str());
}

}  // namespace

void RememberVideoFolder(const std::string& videoPath) { RememberFolderOf(kFolderKey, videoPath); }

void RememberSaveFolder(const std::string& picturePath) { RememberFolderOf(kSaveFolderKey, picturePath); }

}  // namespace stillreel
