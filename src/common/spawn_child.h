#pragma once
// Starting another program with posix_spawn: owners of its attribute and
// file-action objects, the signals a started program begins with, and its
// argument vector.
#include <spawn.h>

#include <string>
#include <vector>

namespace stillreel {

struct SpawnActions {
  posix_spawn_file_actions_t actions{};
  SpawnActions() { posix_spawn_file_actions_init(&actions); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
};

struct SpawnAttributes {
  posix_spawnattr_t attributes{};
  SpawnAttributes() { posix_spawnattr_init(&attributes); }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

// The child starts with the signals as a fresh program has them: none
// blocked (this program blocks its stop signals), and the stop signals,
// SIGPIPE and SIGXFSZ (which this program ignores) at their default actions.
// moreFlags joins the flags set (POSIX_SPAWN_SETPGROUP, say). False on failure.
bool StartWithFreshSignals(posix_spawnattr_t& attributes, short moreFlags = 0);

// The null-terminated argv of texts, pointing into them.
std::vector<char*> ArgumentPointers(std::vector<std::string>& texts);

}  // namespace stillreel
