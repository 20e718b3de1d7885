#pragma once
// Small helpers on texts and paths shared by every subsystem. The path
// separator is "/". Cutting a text at a separator that is not found yields
// the whole text.
#include <string>
#include <string_view>

#include "common/standalone.h"  // FileExists

namespace stillreel {

inline constexpr char kPathSeparator = '/';

// The text followed by "/" unless it already ends with one; "" gives "/".
std::string AddBackslash(std::string_view text);

// Everything after the last separator, or the whole text when there is none.
std::string TextAfterLast(std::string_view text, char separator);

// Everything before the last (FromLast) or first separator, or the whole text.
std::string TextBefore(std::string_view text, char separator, bool FromLast);

// A folder only this user can use, for the frame-server script: $XDG_RUNTIME_DIR
// when it is a directory owned by the user with mode 0700, else "stillreel-<uid>"
// under $TMPDIR (or /tmp), created 0700 and refused when it is a link or someone
// else's. Ends with "/". "" when no such folder can be had; the next call asks again.
std::string TempFolder();

// The folder of the program's loadable modules, <program folder>/../lib/stillreel,
// without a trailing "/". "" when the program file cannot be found.
std::string SystemFolder();

// The canonical path of the running program file ("" when unknown).
std::string ProgramFilePath();

// The folder that holds the running program file (no trailing "/"), and the
// program file's name without its extension.
std::string ProgramFolder();
std::string ProgramBaseName();

// Tests only: forget the cached folder answers.
void ResetFolderCachesForTesting();

}  // namespace stillreel
