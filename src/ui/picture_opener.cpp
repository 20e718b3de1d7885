#include "ui/picture_opener.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <thread>

#include "common/spawn_child.h"

extern char** environ;

namespace stillreel {
void StartDetached(const ProgramLaunch& launch) {
  std::vector<std::string> argv{launch.program};
  argv.insert(argv.end(), launch.arguments.begin(), launch.arguments.end());
  SpawnAttributes attributes;
  SpawnActions actions;
  pid_t child = 0;
  const bool ready = StartWithFreshSignals(attributes.attributes) &&
                     posix_spawn_file_actions_addchdir_np(&actions.actions, launch.workingFolder.c_str()) == 0;
  const bool started = ready && posix_spawnp(&child, launch.program.c_str(), &actions.actions, &attributes.attributes,
                                             ArgumentPointers(argv).data(), environ) == 0;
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
