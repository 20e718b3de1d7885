#pragma once
// A copy of the built program in a program folder of its own:
//
//   <scratch>/bin/<name>                       the program
//   <scratch>/bin/<name>.ini                   its settings file, when a test writes one
//   <scratch>/config/stillreel/<name>.ini      the user's settings file ($XDG_CONFIG_HOME)
//   <scratch>/share/stillreel/<name>.ini       the installed defaults
//   <scratch>/lib/stillreel/libstillreel-frameserver.so   the module, or an empty stand-in
//   <scratch>/run, <scratch>/tmp               its XDG_RUNTIME_DIR and TMPDIR
//
// so that tests never share a program copy, a lock or a settings file.
#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch.h"

namespace stillreel::test_support {

struct ProgramRun {
  int status = -1;        // exit status, or 128 + signal
  bool timedOut = false;  // killed after the time limit
  std::string out;
  std::string err;
};

class ProgramCopy {
 public:
  explicit ProgramCopy(const std::string& name = "stillreel");

  // An empty file where the frame-server module belongs: present, but it reads nothing.
  void InstallModule() const;
  // A copy of the built frame-server module, as an install lays it out.
  void InstallRealModule() const;
  void WriteSettings(const std::string& bytes) const;
  void WriteUserSettings(const std::string& bytes) const;
  void WriteInstalledSettings(const std::string& bytes) const;

  // Runs the copy headless with these arguments (each one argv entry); a run
  // still going after the time limit is killed.
  ProgramRun Run(const std::vector<std::string>& arguments, int timeLimitSeconds = 120) const;

  std::filesystem::path program() const { return bin_ / name_; }
  std::filesystem::path runtimeFolder() const { return run_; }
  std::filesystem::path configFolder() const { return scratch_.path() / "config"; }
  std::filesystem::path folder() const { return scratch_.path(); }

 private:
  ScratchFolder scratch_;
  std::string name_;
  std::filesystem::path bin_, run_, tmp_;
};

}  // namespace stillreel::test_support
