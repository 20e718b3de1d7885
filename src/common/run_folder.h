#pragma once
// The run's own folder for the frame-server script: made on first use with
// mkdtemp inside the private temporary folder (TempFolder), mode 0700, so that
// two runs, even of two copies of the program, never share a script and a
// script left by a killed run is never read. RemoveRunFolder takes it away
// with the script in it, at the window's unload and in EndProgramNow.
#include <string>

namespace stillreel {

struct RunFolder {
  std::string path;     // ends with "/"; "" when there is none
  std::string problem;  // why there is none
};

// The same folder for the whole run once made; a failure is tried again on the next call.
RunFolder PrivateRunFolder();
// Removes the file of this name that the run put in its folder, then the
// folder itself; nothing else is touched. Safe to call at any time, and again.
void RemoveRunFolder();

// The name of the run's file that RemoveRunFolder removes.
inline constexpr const char* kRunFolderFileName = "VB263.avs";

}  // namespace stillreel
