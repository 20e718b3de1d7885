#pragma once
// The folder the open dialog starts in: that of the last video picked,
// remembered per user in $XDG_STATE_HOME/stillreel/state (by default
// ~/.local/state/stillreel/state). The settings file is never written, so
// this small state file is the program's only file of its own.
#include <string>

namespace stillreel {

// The state file's path; "" when neither XDG_STATE_HOME (absolute) nor HOME is set.
std::string StateFilePath();

// The remembered folder when it still is one; else the home folder.
std::string OpenDialogStartFolder();

// Remembers the folder of the video; a state file that cannot be written is
// left as it was, without a message.
void RememberVideoFolder(const std::string& videoPath);

}  // namespace stillreel
