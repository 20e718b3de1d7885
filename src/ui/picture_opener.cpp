#include "ui/picture_opener.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <thread>

extern char** environ;

namespace stillreel {
namespace {

// The child starts with the signals as a fresh program has them: the stop
// signals this program blocks unblocked, and a file-size limit's signal at
// its default again.
bool PrepareChildSignals(posix_spawnattr_t& attributes) {
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGXFSZ);
  return posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
         posix_spawnattr_setsigdefault(&attributes, &defaults) == 0 &&
         posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
}

std::vector<char*> ArgumentPointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

void StartDetached(const ProgramLaunch& launch) {
  std::vector<std::string> argv{launch.program};
  argv.insert(argv.end(), launch.arguments.begin(), launch.arguments.end());
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_init(&actions);
  pid_t child = 0;
  const bool ready = PrepareChildSignals(attributes) &&
                     posix_spawn_file_actions_addchdir_np(&actions, launch.workingFolder.c_str()) == 0;
  const bool started = ready && posix_spawnp(&child, launch.program.c_str(), &actions, &attributes,
                                             ArgumentPointers(argv).data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The opener may run as long as the viewer does; it is reaped on the side.
  if (started) std::thread([child] { waitpid(child, nullptr, 0); }).detach();
}

std::optional<ProgramLaunch> ViewerLaunchFor(const std::string& picturePath) {
  if (picturePath.empty()) return std::nullopt;
  std::error_code error;
  const std::filesystem::path picture = std::filesystem::absolute(picturePath, error).lexically_normal();
  if (error) return std::nullopt;
  // An absolute path starts with "/"; the check guards the opener's option parsing all the same.
  const std::string absolute = picture.string();
  if (absolute.empty() || absolute.front() == '-') return std::nullopt;
  return ProgramLaunch{kDesktopOpener, {absolute}, picture.parent_path().string()};
}

}  // namespace stillreel
