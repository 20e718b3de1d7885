/*
 * Lays out a private copy of the built program in a scratch folder, starts it as a child process
 * and collects its status and output. The constructor makes the folders and copies the program;
 * module and settings files have to be in place before Start, which builds the arguments and
 * environment and sends both output streams to files. The RunningProgram that Start returns owns
 * the child's process id until Finish or the destructor reaps it. Finish reads the files only
 * after the child has ended.
 */
#include "support/program_copy.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <utility>

extern char** environ;

namespace stillreel::test_support {
namespace {

namespace fs = std::filesystem;

// The '=' belongs to the comparison, so "TMPDIR=/x" matches and "TMPDIR_OLD=/x" does not.
bool IsReplacedVariable(const char* entry) {
  for (const char* name : {"TMPDIR=", "XDG_RUNTIME_DIR=", "XDG_CONFIG_HOME=", "QT_QPA_PLATFORM="}) {
    if (std::strncmp(entry, name, std::strlen(name)) == 0) return true;
  }
  return false;
}

// The test's environment with the program's folders and the Qt platform in
// place; the user's own settings file is never read.
std::vector<std::string> ChildEnvironment(const fs::path& run, const fs::path& tmp, const fs::path& config,
                                          const std::string& platform) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry; ++entry) {
    // Inherited values are left out, not just followed by new ones: with two entries of one name,
    // the child could find the old one.
    if (!IsReplacedVariable(*entry)) entries.emplace_back(*entry);
  }
  entries.push_back("TMPDIR=" + tmp.string());
  entries.push_back("XDG_RUNTIME_DIR=" + run.string());
  entries.push_back("XDG_CONFIG_HOME=" + config.string());
  entries.push_back("QT_QPA_PLATFORM=" + platform);
  return entries;
}

// The pointers lead into texts, which must outlive them and not be resized meanwhile. The closing
// nullptr is how posix_spawn finds the end of argv and of the environment.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// An exit with 1 gives 1; an end by SIGTERM (15) gives 143, as a shell would report it.
int DecodeStatus(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw); }

// Waits for the child; kills it once the time limit has passed.
int WaitWithin(pid_t child, int timeLimitSeconds, bool& timedOut) {
  // A steady clock, so that setting the system time neither shortens nor stretches the limit.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeLimitSeconds);
  int raw = 0;
  // With WNOHANG, 0 means that the child is still running, so the loop ends as soon as there is a
  // status to read.
  while (waitpid(child, &raw, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      timedOut = true;
      kill(child, SIGKILL);
      // This wait blocks, but SIGKILL cannot be ignored. It reaps the child and fills raw, so a
      // killed run decodes to 137.
      waitpid(child, &raw, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return raw;
}

}  // namespace

ProgramCopy::ProgramCopy(const std::string& name) : name_(name) {
  bin_ = scratch_.MakeFolder("bin", 0755);
  // A runtime folder is for its owner alone (0700), while tmp gets the sticky, world-writable mode
  // of a usual /tmp.
  run_ = scratch_.MakeFolder("run", 0700);
  tmp_ = scratch_.MakeFolder("tmp", 01777);
  fs::copy_file(STILLREEL_PROGRAM_FILE, program());
  fs::permissions(program(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
}

void ProgramCopy::InstallModule() const {
  const fs::path modules = scratch_.MakeFolder("lib/stillreel", 0755);
  WriteWholeFile(modules / "libstillreel-frameserver.so", "");
}

void ProgramCopy::InstallRealModule() const {
#ifdef STILLREEL_MODULE_FILE
  const fs::path modules = scratch_.MakeFolder("lib/stillreel", 0755);
  // Overwriting lets a test replace a module it installed before; without it copy_file would throw
  // on the existing file.
  fs::copy_file(STILLREEL_MODULE_FILE, modules / "libstillreel-frameserver.so", fs::copy_options::overwrite_existing);
#else
  throw std::runtime_error("this build has no frame-server module");
#endif
}

void ProgramCopy::InstallModuleFrom(const fs::path& module) const {
  const fs::path modules = scratch_.MakeFolder("lib/stillreel", 0755);
  fs::copy_file(module, modules / "libstillreel-frameserver.so", fs::copy_options::overwrite_existing);
}

void ProgramCopy::WriteSettings(const std::string& bytes) const { WriteWholeFile(bin_ / (name_ + ".ini"), bytes); }

void ProgramCopy::WriteUserSettings(const std::string& bytes) const {
  const fs::path file = configFolder() / "stillreel" / (name_ + ".ini");
  // The constructor makes no config folder, so the whole path down to the file is made here.
  fs::create_directories(file.parent_path());
  WriteWholeFile(file, bytes);
}

void ProgramCopy::WriteInstalledSettings(const std::string& bytes) const {
  const fs::path file = scratch_.path() / "share" / "stillreel" / (name_ + ".ini");
  fs::create_directories(file.parent_path());
  WriteWholeFile(file, bytes);
}

ProgramRun ProgramCopy::Run(const std::vector<std::string>& arguments, int timeLimitSeconds) const {
  return Start(arguments).Finish(timeLimitSeconds);
}

RunningProgram ProgramCopy::Start(const std::vector<std::string>& arguments, const std::vector<std::string>& launcher,
                                  const std::string& outputName) const {
  // The launcher's entries come first. With {"/bin/sh", "-c", script, "sh"} the shell is argv[0],
  // and the script sees the program as $1 and its arguments from $2 on.
  std::vector<std::string> argv = launcher;
  argv.push_back(program().string());
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<std::string> env = ChildEnvironment(run_, tmp_, configFolder(), platform_);
  // The default name gives "stdout" and "stderr", while "second" gives "second.stdout" and
  // "second.stderr". The files are truncated at each start, so a later run of the same name
  // replaces the earlier output.
  const fs::path out = scratch_.path() / (outputName == "run" ? "stdout" : outputName + ".stdout");
  const fs::path err = scratch_.path() / (outputName == "run" ? "stderr" : outputName + ".stderr");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t child = 0;
  // posix_spawn does not search PATH, so a launcher has to be given by its path. The arrays from
  // Pointers are temporaries that last until the call returns.
  const int spawned = posix_spawn(&child, argv[0].c_str(), &actions, nullptr, Pointers(argv).data(),
                                  Pointers(env).data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + argv[0]);
  return RunningProgram(child, out, err);
}

// The source is left with -1, so its destructor neither kills nor waits for the child that now
// belongs here.
RunningProgram::RunningProgram(RunningProgram&& other) noexcept
    : child_(std::exchange(other.child_, -1)), out_(std::move(other.out_)), err_(std::move(other.err_)) {}

RunningProgram::~RunningProgram() {
  // An id of 0 or -1 must not reach kill, where it would mean a whole process group or every
  // process that may be signalled.
  if (child_ <= 0) return;
  kill(child_, SIGKILL);
  int raw = 0;
  waitpid(child_, &raw, 0);
}

void RunningProgram::Signal(int number) const {
  if (child_ > 0) kill(child_, number);
}

ProgramRun RunningProgram::Finish(int timeLimitSeconds) {
  bool timedOut = false;
  // The id is given up before the wait, so the destructor cannot later signal a reaped id that the
  // system may have handed to another process.
  const int raw = WaitWithin(std::exchange(child_, -1), timeLimitSeconds, timedOut);
  return ProgramRun{DecodeStatus(raw), timedOut, ReadWholeFile(out_), ReadWholeFile(err_)};
}

}  // namespace stillreel::test_support
