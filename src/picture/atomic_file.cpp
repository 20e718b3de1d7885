/*
 * Writes the new content through a UniqueFd to a temporary made by mkostemp, and renames it only
 * after the sync and the close have succeeded. Each failure after the temporary exists unlinks it,
 * and Failed puts the system's reason into error.
 */
#include "picture/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/unique_fd.h"

namespace stillreel {
namespace {

// A new file's usual permissions: what open(2) would give it under the umask.
mode_t NewFileMode() {
  // umask can only be read by setting it, so the old mask is put back at once. A mask of 022 gives
  // 0644, where mkostemp alone would leave 0600.
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, std::string_view bytes) {
  // write may take only part of the bytes; the loop goes on with the rest.
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

bool Failed(std::string& error, int code) {
  error = std::strerror(code);
  return false;
}

}  // namespace

bool ReplaceFileAtomically(const std::string& path, std::string_view bytes, std::string& error) {
  std::string name = FolderOf(path) + "/.stillreel-XXXXXX";
  std::vector<char> pattern(name.begin(), name.end());
  pattern.push_back('\0');
  UniqueFd fd(mkostemp(pattern.data(), O_CLOEXEC));
  if (!fd.valid()) return Failed(error, errno);
  const std::string temporary(pattern.data());
  const bool written = fchmod(fd.get(), NewFileMode()) == 0 && WriteAll(fd.get(), bytes) && fsync(fd.get()) == 0;
  // Saved now because the close below may overwrite errno.
  const int writeError = errno;
  // CloseChecked stands first so that the descriptor is closed even when the writing failed.
  if (!fd.CloseChecked() || !written) {
    unlink(temporary.c_str());
    return Failed(error, written ? errno : writeError);
  }
  if (rename(temporary.c_str(), path.c_str()) != 0) {
    const int renameError = errno;
    unlink(temporary.c_str());
    return Failed(error, renameError);
  }
  return true;
}

}  // namespace stillreel
