#include "common/path_helpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "common/unique_fd.h"

namespace stillreel {
namespace {

std::string g_tempFolder;
std::string g_systemFolder;

constexpr mode_t kPrivateMode = 0700;
constexpr const char* kFallbackTempBase = "/tmp";
constexpr const char* kModuleFolderBelowPrefix = "lib/stillreel";

// $XDG_RUNTIME_DIR counts only when it is the user's own directory and nobody
// else may enter it.
bool IsUsableRuntimeFolder(const char* path) {
  struct stat info {};
  if (path == nullptr || *path == '\0' || stat(path, &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 07777) == kPrivateMode;
}

// Opens the folder without following a link and makes sure it is the user's
// own with mode 0700 (tightening the mode of a folder the user already owns).
bool SecureOwnFolder(const std::string& folder) {
  UniqueFd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (!fd.valid() || fstat(fd.get(), &info) != 0) return false;
  if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid()) return false;
  return (info.st_mode & 07777) == kPrivateMode || fchmod(fd.get(), kPrivateMode) == 0;
}

// "stillreel-<uid>" under $TMPDIR (or /tmp), made on first use; refused when it
// is a link or someone else's.
std::string PrivateFolderUnderTmp() {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string base = (tmpdir && *tmpdir) ? tmpdir : kFallbackTempBase;
  std::string folder = AddBackslash(base) + "stillreel-" + std::to_string(geteuid());
  if (mkdir(folder.c_str(), kPrivateMode) != 0 && errno != EEXIST) return {};
  return SecureOwnFolder(folder) ? folder : std::string{};
}

std::string QueryTempFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (IsUsableRuntimeFolder(runtime)) return runtime;
  return PrivateFolderUnderTmp();
}

}  // namespace

std::string AddBackslash(std::string_view text) {
  std::string result(text);
  if (result.empty() || result.back() != kPathSeparator) result.push_back(kPathSeparator);
  return result;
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
    if (!folder.empty()) g_tempFolder = AddBackslash(folder);
  }
  return g_tempFolder;
}

std::string SystemFolder() {
  if (g_systemFolder.empty()) {
    // <program folder>/../lib/stillreel, written without the "..": the program
    // folder comes from the kernel's canonical path, so its parent is plain.
    std::string folder = ProgramFolder();
    if (!folder.empty()) g_systemFolder = TextBefore(folder, kPathSeparator, true) + "/" + kModuleFolderBelowPrefix;
  }
  return g_systemFolder;
}

// The kernel's canonical path of the running program file.
std::string ProgramFilePath() {
  std::string buffer(4096, '\0');
  ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return {};
  buffer.resize(static_cast<size_t>(n));
  return buffer;
}

std::string ProgramFolder() {
  std::string path = ProgramFilePath();
  size_t at = path.rfind(kPathSeparator);
  return at == std::string::npos ? std::string{} : path.substr(0, at);
}

std::string ProgramBaseName() {
  return TextBefore(TextAfterLast(ProgramFilePath(), kPathSeparator), '.', true);
}

void ResetFolderCachesForTesting() {
  g_tempFolder.clear();
  g_systemFolder.clear();
}

}  // namespace stillreel
