#pragma once
// A private copy of the built program in a temporary folder laid out as an
// install (bin/stillreel, lib/stillreel/<module>), with its own settings file,
// temporary and runtime folders, so that tests can run it in parallel without
// sharing a lock, a settings file or a script.
#include <filesystem>
#include <string>
#include <vector>

namespace stillreel::testing {

struct RunResult {
  int status = -1;        // exit status, or -1 when killed by a signal or timed out
  int signal = 0;         // the signal that ended it, if any
  bool timedOut = false;
  std::string out, err;
};

class ProgramCopy {
 public:
  // withModule: copy the frame-server module beside the program as an install would.
  explicit ProgramCopy(bool withModule = true);
  ~ProgramCopy();
  ProgramCopy(const ProgramCopy&) = delete;
  ProgramCopy& operator=(const ProgramCopy&) = delete;

  const std::filesystem::path& Root() const { return root_; }
  std::filesystem::path Program() const { return root_ / "bin" / "stillreel"; }
  std::filesystem::path SettingsFile() const { return root_ / "bin" / "stillreel.ini"; }
  std::filesystem::path TempFolder() const { return root_ / "tmp"; }
  std::filesystem::path Work() const { return root_ / "work"; }
  void WriteSettings(const std::string& text) const;

  // Runs the program headless with the arguments, ending it after timeoutSeconds.
  RunResult Run(const std::vector<std::string>& arguments, int timeoutSeconds = 60) const;

 private:
  std::filesystem::path root_;
};

// The folder of the generated test clips.
std::filesystem::path FixturePath(const std::string& name);

}  // namespace stillreel::testing
