/*
 * Finds the folders the program works with and splits path text. The temporary folder comes from
 * the environment or the shared default, and only one that IsPrivateFolder accepts is used; the
 * other folders are worked out from the running program's own path. An empty string stands for
 * failure, and TempFolder and SystemFolder keep only a found answer, so a failed search is tried
 * again on the next call.
 */
#include "startup/common/path_helpers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace stillreel {
namespace {

std::string g_tempFolder;
std::string g_systemFolder;

std::string ProgramFilePath() {
  std::string buffer(4096, '\0');
  ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return {};
  // readlink writes no terminating NUL, so its count sets the length.
  buffer.resize(static_cast<size_t>(n));
  return buffer;
}

bool IsPrivateFolder(const std::string& path) {
  struct stat info {};
  // lstat looks at a symbolic link itself, so a link to a folder fails S_ISDIR.
  if (lstat(path.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 0777) == 0700;
}

// The user's own folder under the shared temporary folder, made on first use.
std::string PrivateFolderUnderTmp() {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string base = (tmpdir && *tmpdir) ? tmpdir : "/tmp";
  std::string folder = AddBackslash(base) + "stillreel-" + std::to_string(geteuid());
  // A folder left by an earlier run gives EEXIST; as that name may stand for anything,
  // IsPrivateFolder has the last word.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return IsPrivateFolder(folder) ? folder : std::string{};
}

std::string QueryTempFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime && IsPrivateFolder(runtime)) return runtime;
  return PrivateFolderUnderTmp();
}

}  // namespace

std::string AddBackslash(std::string_view text) {
  std::string result(text);
  if (result.empty() || result.back() != kPathSeparator) result.push_back(kPathSeparator);
  return result;
}

bool FileExists(const std::string& path) {
  if (path.empty()) return false;
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string TextAfterLast(std::string_view text, char separator) {
  size_t at = text.rfind(separator);
  return std::string(at == std::string_view::npos ? text : text.substr(at + 1));
}

std::string TextBefore(std::string_view text, char separator, bool FromLast) {
  size_t at = FromLast ? text.rfind(separator) : text.find(separator);
  return std::string(at == std::string_view::npos ? text : text.substr(0, at));
}

std::string TempFolder() {
  if (g_tempFolder.empty()) {
    std::string folder = QueryTempFolder();
    // AddBackslash would turn an empty answer into "/", so a failure must be caught before it.
    if (!folder.empty()) g_tempFolder = AddBackslash(folder);
  }
  return g_tempFolder;
}

std::string SystemFolder() {
  if (g_systemFolder.empty()) {
    std::string folder = ProgramFolder();
    // A program in /usr/bin gives "/usr/bin/../lib/stillreel"; the ".." stays in the text.
    if (!folder.empty()) g_systemFolder = folder + "/../lib/stillreel";
  }
  return g_systemFolder;
}

std::string ProgramFolder() {
  std::string path = ProgramFilePath();
  size_t at = path.rfind(kPathSeparator);
  return at == std::string::npos ? std::string{} : path.substr(0, at);
}

std::string ProgramBaseName() {
  // "/opt/reel.v2.bin" gives "reel.v2", since only the last dot cuts.
  return TextBefore(TextAfterLast(ProgramFilePath(), kPathSeparator), '.', true);
}

void ResetFolderCachesForTesting() {
  g_tempFolder.clear();
  g_systemFolder.clear();
}

}  // namespace stillreel
