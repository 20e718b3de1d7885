#pragma once
// Opening the result picture in the desktop's default viewer: xdg-open with
// the picture's absolute path as its one argument and the picture's folder as
// working folder, started straight (no shell) and left to run on its own.
// Paths stay bytes: a file name need not be text.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace stillreel {

inline constexpr const char* kDesktopOpener = "xdg-open";

struct ProgramLaunch {
  std::string program;
  std::vector<std::string> arguments;
  std::string workingFolder;
};

// Starts the program detached; whether it started is not looked at.
using ProgramStarter = std::function<void(const ProgramLaunch&)>;
void StartDetached(const ProgramLaunch& launch);

// The launch that opens the picture at path (made absolute); nothing for an
// empty path, or for an argument the opener would read as an option.
std::optional<ProgramLaunch> ViewerLaunchFor(const std::string& picturePath);

}  // namespace stillreel
