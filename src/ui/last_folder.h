#pragma once
// The folder the open dialog starts in (that of the last video picked) and the
// one the save dialog of a video in a folder the user cannot write starts in
// (that of the last picture saved there), remembered per user in
// $XDG_STATE_HOME/stillreel/state (by default ~/.local/state/stillreel/state),
// one "Key=folder" line each.
#include <string>

namespace stillreel {

// The state file's path; "" when neither XDG_STATE_HOME (absolute) nor HOME is set.
std::string StateFilePath();

// The remembered folder when it still is one; else the home folder.
std::string OpenDialogStartFolder();

// Remembers the folder of the video; a state file that cannot be written is
// left as it was, without a message.
void RememberVideoFolder(const std::string& videoPath);

// The folder of the last picture saved through the save dialog when it still is one; else "".
std::string RememberedSaveFolder();

// Remembers the folder of a picture saved through the save dialog, as above.
void RememberSaveFolder(const std::string& picturePath);

}  // namespace stillreel
