#pragma once
// Input preparation: which path the video reader opens for a file the user
// named. .avi and .divx files are opened directly (unless AVSInput is 1), .avs
// files are frame-server scripts already, and everything else is reached
// through a small script, "VB263.avs" in the private temporary folder:
//
//   SetMemoryMax(32)<CR><LF>
//   DirectshowSource("<input path>")<CR><LF>   (a relative path from the working folder)
//   return last<CR><LF>
//   <CR><LF>
//
// A script needs the frame-server module in the program's module folder; when
// it is missing the program shows "error: AviSynth 2.5.7 not installed" and
// ends at once with status 2.
#include <string>

namespace stillreel {

inline constexpr const char* kScriptFileName = "VB263.avs";
inline constexpr const char* kFrameServerModuleFileName = "libstillreel-frameserver.so";

enum class PrepareOutcome {
  OpenedDirectly,    // the input path itself is to be opened
  ScriptWritten,     // the script was written; its path is to be opened
  ScriptNotWritten,  // the script could not be written; ScriptPath and OpenPath name it all the same
  PathRefused,       // the path holds a double quote, CR or LF and cannot stand in a script: ""
};

// Where the module is looked for and the script goes: SystemFolder() and
// TempFolder() in the program, other folders in tests.
struct PrepareFolders {
  std::string moduleFolder;
  std::string scriptFolder;
};

// The path to open for inputPath, reading AVSInput of CurrentJob() and setting
// its ScriptPath and OpenPath when a script is chosen. Ends the program when
// the frame-server module is needed and missing.
std::string PrepareInput(const std::string& inputPath);
std::string PrepareInput(const std::string& inputPath, PrepareOutcome& outcome);
std::string PrepareInputIn(const std::string& inputPath, const PrepareFolders& folders, PrepareOutcome& outcome);

// The script's exact bytes for a path.
std::string FrameServerScriptText(const std::string& inputPath);

}  // namespace stillreel
