#include "picture/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <system_error>

#include "common/unique_fd.h"
#include "picture/output_check.h"

namespace stillreel {
namespace {

constexpr mode_t kNewFileMode = 0666;  // less the umask, as for any new file
constexpr mode_t kPermissionBits = 0777;
constexpr const char* kTemporaryPrefix = ".stillreel-";
constexpr int kNameAttempts = 64;
constexpr int kRandomCharacters = 10;

struct PathParts {
  std::string folder;
  std::string name;  // the last component; "" when the path ends in "/"
};

PathParts SplitPath(const std::string& path) {
  const size_t at = path.rfind('/');
  if (at == std::string::npos) return {".", path};
  return {at == 0 ? std::string("/") : path.substr(0, at), path.substr(at + 1)};
}

std::string Failure(const std::string& step) { return step + ": " + std::strerror(errno); }

// The folder's entry point for the *at calls. Read access lets the rename be
// flushed to the disk too; a folder that can be written but not read still works.
UniqueFd OpenFolder(const std::string& folder) {
  UniqueFd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) fd = UniqueFd(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  return fd;
}

// In a folder with the sticky bit another user's entry is theirs, whoever owns
// the folder: root owns /tmp, and the kernel's exemption of the folder's owner
// (and of root) would let the program replace anyone's file there.
bool OthersEntryInStickyFolder(int folder, const struct stat& entry) {
  struct stat info {};
  if (fstat(folder, &info) != 0) return false;
  return (info.st_mode & S_ISVTX) != 0 && entry.st_uid != geteuid();
}

// A removed folder keeps its descriptor but has no links left.
bool FolderRemoved(int folder) {
  struct stat info {};
  return fstat(folder, &info) == 0 && info.st_nlink == 0;
}

// The folder again, for a save whose folder was removed while its unnamed
// temporary was being written (another run removing what looked empty):
// made again, as the user's umask has it, and opened.
UniqueFd RemakeFolder(const std::string& folder) {
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return OpenFolder(folder);
}

std::string RandomName() {
  static constexpr char kCharacters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device source;
  std::uniform_int_distribution<size_t> pick(0, sizeof(kCharacters) - 2);
  std::string name = kTemporaryPrefix;
  for (int i = 0; i < kRandomCharacters; ++i) name.push_back(kCharacters[pick(source)]);
  return name;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// The temporary file: unnamed while it is written where the file system
// allows it, so that a kill leaves nothing; named in the folder before the
// rename. Its name, if any, is removed unless Renamed() was called.
class Temporary {
 public:
  explicit Temporary(int folder) : folder_(folder) {}
  // An unnamed file is named in another folder (of the same file system).
  void MoveTo(int folder) { folder_ = folder; }
  ~Temporary() {
    if (!name_.empty()) unlinkat(folder_, name_.c_str(), 0);
  }
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;

  std::optional<std::string> Open() {
    fd_ = UniqueFd(openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, kNewFileMode));
    if (fd_.valid()) return std::nullopt;
    return OpenNamed();
  }
  int fd() const { return fd_.get(); }

  // Gives an unnamed file its hidden name; a named one has it already.
  std::optional<std::string> Name() {
    if (!name_.empty()) return std::nullopt;
    const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      std::string name = RandomName();
      if (linkat(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
          linkat(fd_.get(), "", folder_, name.c_str(), AT_EMPTY_PATH) == 0) {
        name_ = std::move(name);
        return std::nullopt;
      }
      if (errno != EEXIST) return Failure("naming the temporary file");
    }
    return Failure("naming the temporary file");
  }
  const std::string& name() const { return name_; }
  bool Close() { return fd_.CloseChecked(); }
  void Renamed() { name_.clear(); }

 private:
  std::optional<std::string> OpenNamed() {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      std::string name = RandomName();
      fd_ = UniqueFd(openat(folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode));
      if (fd_.valid()) {
        name_ = std::move(name);
        return std::nullopt;
      }
      if (errno != EEXIST) break;
    }
    return Failure("creating a temporary file");
  }

  int folder_;
  UniqueFd fd_;
  std::string name_;
};

std::optional<std::string> WriteAndReplace(UniqueFd& folder, const PathParts& parts, std::string_view bytes,
                                           const struct stat* existing, const std::function<void()>& beforeNaming) {
  Temporary temporary(folder.get());
  if (auto failure = temporary.Open()) return failure;
  // A file that was there keeps its permissions; a link gives way to a new file.
  if (existing && S_ISREG(existing->st_mode)) fchmod(temporary.fd(), existing->st_mode & kPermissionBits);
  if (!WriteAll(temporary.fd(), bytes)) return Failure("writing");
  if (fsync(temporary.fd()) != 0) return Failure("flushing to the disk");
  if (beforeNaming) beforeNaming();
  std::optional<std::string> failure = temporary.Name();
  if (failure && temporary.name().empty() && FolderRemoved(folder.get())) {
    UniqueFd remade = RemakeFolder(parts.folder);
    if (!remade.valid()) return Failure("making the vanished folder again");
    folder = std::move(remade);
    temporary.MoveTo(folder.get());
    failure = temporary.Name();
  }
  if (failure) return failure;
  if (!temporary.Close()) return Failure("closing");
  if (renameat(folder.get(), temporary.name().c_str(), folder.get(), parts.name.c_str()) != 0)
    return Failure("replacing the file");
  temporary.Renamed();
  fsync(folder.get());  // the rename itself reaches the disk; a folder opened for its path alone cannot be flushed
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ReplaceFileContents(const std::string& path, std::string_view bytes,
                                               const std::function<void()>& beforeNaming) {
  const PathParts parts = SplitPath(path);
  if (parts.name.empty() || parts.name == "." || parts.name == "..") return std::string("the path names a folder");
  UniqueFd folder = OpenFolder(parts.folder);
  if (!folder.valid()) return Failure("opening the folder");
  struct stat existing {};
  const bool exists = fstatat(folder.get(), parts.name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
  if (exists && OthersEntryInStickyFolder(folder.get(), existing)) {
    errno = EPERM;
    return Failure("replacing another user's entry in a folder with the sticky bit");
  }
  if (exists) {
    if (auto refusal = RefuseReplacedEntry(existing)) return *refusal;
  }
  return WriteAndReplace(folder, parts, bytes, exists ? &existing : nullptr, beforeNaming);
}

}  // namespace stillreel
