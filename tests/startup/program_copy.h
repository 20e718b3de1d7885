#pragma once
// A copy of the built program in a program folder of its own:
//
//   <scratch>/bin/<name>                       the program
//   <scratch>/bin/<name>.ini                   its settings file, when a test writes one
//   <scratch>/lib/stillreel/libstillreel-frameserver.so   an empty stand-in, when "present"
//   <scratch>/run, <scratch>/tmp               its XDG_RUNTIME_DIR and TMPDIR
//
// so that tests never share a program copy, a lock or a settings file.
#include <filesystem>
#include <string>
#include <vector>

#include "startup/scratch.h"

namespace stillreel::testing {

struct ProgramRun {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

class ProgramCopy {
 public:
  explicit ProgramCopy(const std::string& name = "stillreel");

  void InstallModule() const;
  void WriteSettings(const std::string& bytes) const;

  // Runs the copy headless with these arguments (each one argv entry).
  ProgramRun Run(const std::vector<std::string>& arguments) const;

  std::filesystem::path program() const { return bin_ / name_; }
  std::filesystem::path runtimeFolder() const { return run_; }

 private:
  ScratchFolder scratch_;
  std::string name_;
  std::filesystem::path bin_, run_, tmp_;
};

}  // namespace stillreel::testing
