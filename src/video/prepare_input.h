#pragma once
// Input preparation: which path the video reader opens for a file the user
// named. .avi and .divx files are opened directly (unless AVSInput is 1), .avs
// files are frame-server scripts already, and everything else is reached
// through a small script, "VB263.avs" in the run's own private folder
// (common/run_folder.h):
//
//   SetMemoryMax(32)<CR><LF>
//   DirectshowSource("<input path>")<CR><LF>   (a relative path from the working folder)
//   return last<CR><LF>
//   <CR><LF>
//
// A script needs the frame-server module in the program's module folder; when
// it is missing input preparation says so (FrameServerMissing), and its callers
// end the program at once with MessageId::MissingFrameServer and status 2.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/run_folder.h"

namespace stillreel {

inline constexpr const char* kScriptFileName = kRunFolderFileName;

enum class PrepareOutcome {
  NoInput,           // the input path is empty: no video was named, and nothing is written: ""
  OpenedDirectly,    // the input path itself is to be opened
  ScriptWritten,     // the script was written; its path is to be opened
  ScriptNotWritten,  // the script could not be written; ScriptPath and OpenPath name it all the same
  PathRefused,       // the path holds a double quote, CR or LF and cannot stand in a script: ""
  FrameServerMissing,  // a script is needed and the frame-server module is not installed: ""
  NoPrivateFolder,     // a script is needed and there is no private folder for it: "", with the reason
};

// What input preparation chose: the path the video reader opens, and the
// script it wrote (or meant to write), "" when it chose none.
struct PreparedInput {
  PrepareOutcome outcome = PrepareOutcome::OpenedDirectly;
  std::string openPath;
  std::string scriptPath;
  std::string problem;  // NoPrivateFolder: why there is none
};

// Where the module is looked for and the script goes: SystemFolder() and
// PrivateRunFolder() in the program, other folders in tests. An empty
// scriptFolder means there is none, for the reason in scriptFolderProblem.
struct PrepareFolders {
  std::string moduleFolder;
  std::string scriptFolder;
  std::string scriptFolderProblem;
};

// The path to open for inputPath; avsInput 1 sends .avi and .divx files
// through a script too. Writes the script when one is chosen.
PreparedInput PrepareInput(const std::string& inputPath, int32_t avsInput);
PreparedInput PrepareInputIn(const std::string& inputPath, int32_t avsInput, const PrepareFolders& folders);

// False when the path holds a double quote, a carriage return or a line feed,
// any of which would change the meaning of a script that quotes it.
bool FitsBetweenQuotes(std::string_view path);

// The script's exact bytes for a path.
std::string FrameServerScriptText(const std::string& inputPath);

}  // namespace stillreel
