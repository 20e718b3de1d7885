#include "startup/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "common/path_helpers.h"
#include "common/unique_fd.h"

namespace stillreel {
namespace {

constexpr mode_t kLockFileMode = 0600;

// FNV-1a: a fixed, build-independent hash, so every build of the program file
// names the same lock file.
uint64_t HashText(std::string_view text) {
  constexpr uint64_t kOffsetBasis = 14695981039346656037ull;
  constexpr uint64_t kPrime = 1099511628211ull;
  uint64_t hash = kOffsetBasis;
  for (char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= kPrime;
  }
  return hash;
}

std::string InstanceFilePath(const std::string& folder, const std::string& programPath, const char* extension) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(HashText(programPath)));
  return folder + "stillreel-" + hex + extension;
}

}  // namespace

std::string InstanceLockPath(const std::string& folder, const std::string& programPath) {
  return InstanceFilePath(folder, programPath, ".lock");
}

std::string InstanceSocketPath(const std::string& folder, const std::string& programPath) {
  return InstanceFilePath(folder, programPath, ".sock");
}

InstanceLock TakeInstanceLock() {
  const std::string folder = TempFolder();
  const std::string program = ProgramFilePath();
  if (folder.empty() || program.empty()) return InstanceLock::Unavailable;
  // Close-on-exec: a viewer started later must not inherit the lock and keep
  // it after this copy has ended. The descriptor is never closed: the lock
  // lasts as long as the process.
  UniqueFd fd(open(InstanceLockPath(folder, program).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                   kLockFileMode));
  if (!fd.valid()) return InstanceLock::Unavailable;
  if (flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
    fd.release();
    return InstanceLock::Taken;
  }
  return errno == EWOULDBLOCK ? InstanceLock::HeldElsewhere : InstanceLock::Unavailable;
}

}  // namespace stillreel
