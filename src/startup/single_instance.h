#pragma once
// Only one copy of a program file runs at a time for a user. A copy holds an
// advisory lock (flock) on a lock file in the user's private folder
// (TempFolder) for as long as it runs; the lock dies with its process. The
// lock file is named after the program file's canonical path, so copies of the
// program stored elsewhere run side by side.
#include <string>

namespace stillreel {

// "<folder>stillreel-<16 hex digits>.lock", folder ending with "/".
std::string InstanceLockPath(const std::string& folder, const std::string& programPath);
// "<folder>stillreel-<the same 16 hex digits>.sock": where the window of the
// copy holding the lock takes videos from later copies (startup/hand_off.h).
std::string InstanceSocketPath(const std::string& folder, const std::string& programPath);

enum class InstanceLock { Taken, HeldElsewhere, Unavailable };

// Takes the lock for the running program file and keeps it until the process
// ends. Unavailable when there is no private folder or the lock file cannot be
// opened: the program then runs without the rule.
InstanceLock TakeInstanceLock();

}  // namespace stillreel
