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
#include <sys/types.h>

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

// A run of a program copy under way; Finish waits for its end.
class RunningProgram {
 public:
  RunningProgram(pid_t child, std::filesystem::path out, std::filesystem::path err)
      : child_(child), out_(std::move(out)), err_(std::move(err)) {}
  RunningProgram(RunningProgram&& other) noexcept;
  RunningProgram& operator=(RunningProgram&&) = delete;
  ~RunningProgram();  // kills a run nobody waited for

  void Signal(int number) const;
  // Waits for the end; a run still going after the time limit is killed.
  ProgramRun Finish(int timeLimitSeconds = 120);

 private:
  pid_t child_;
  std::filesystem::path out_, err_;
};

class ProgramCopy {
 public:
  explicit ProgramCopy(const std::string& name = "stillreel");

  // An empty file where the frame-server module belongs: present, but it reads nothing.
  void InstallModule() const;
  // A copy of the built frame-server module, as an install lays it out.
  void InstallRealModule() const;
  // Another module file in its place (a test's stand-in).
  void InstallModuleFrom(const std::filesystem::path& module) const;
  void WriteSettings(const std::string& bytes) const;
  void WriteUserSettings(const std::string& bytes) const;
  void WriteInstalledSettings(const std::string& bytes) const;

  // Runs the copy (headless unless UseWindowSession) with these arguments (each one argv entry); a run
  // still going after the time limit is killed.
  ProgramRun Run(const std::vector<std::string>& arguments, int timeLimitSeconds = 120) const;
  // Starts the copy and returns at once; launcher (when given) runs first and
  // is handed the program and its arguments, e.g. a shell that sets a limit.
  // Runs that go on at the same time need outputs of their own: outputName names them.
  RunningProgram Start(const std::vector<std::string>& arguments, const std::vector<std::string>& launcher = {},
                       const std::string& outputName = "run") const;
  // Another XDG_RUNTIME_DIR, as a second copy of the same user would share it.
  void UseRuntimeFolder(const std::filesystem::path& folder) { run_ = folder; }
  // Later runs are window sessions on Qt's minimal platform, which needs no
  // display and shows nothing: for what a window session does before any box.
  void UseWindowSession() { platform_ = "minimal"; }

  std::filesystem::path program() const { return bin_ / name_; }
  std::filesystem::path runtimeFolder() const { return run_; }
  std::filesystem::path configFolder() const { return scratch_.path() / "config"; }
  std::filesystem::path folder() const { return scratch_.path(); }

 private:
  ScratchFolder scratch_;
  std::string name_;
  std::filesystem::path bin_, run_, tmp_;
  std::string platform_ = "offscreen";
};

}  // namespace stillreel::test_support
