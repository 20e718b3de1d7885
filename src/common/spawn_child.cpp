/*
 * Prepares what posix_spawn needs for a child: its signal state and its argument vector.
 */
#include "common/spawn_child.h"

#include <signal.h>

namespace stillreel {

bool StartWithFreshSignals(posix_spawnattr_t& attributes, short moreFlags) {
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) sigaddset(&defaults, signalNumber);
  // Without these two flags posix_spawn ignores the mask and the default set stored in the
  // attributes.
  const short flags = static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | moreFlags);
  return posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
         posix_spawnattr_setsigdefault(&attributes, &defaults) == 0 &&
         posix_spawnattr_setflags(&attributes, flags) == 0;
}

std::vector<char*> ArgumentPointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  // The pointers stay good only while texts lives and its strings are left unchanged.
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace stillreel
