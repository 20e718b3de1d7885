#include "support/program_copy.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

extern char** environ;

namespace stillreel::testing {
namespace fs = std::filesystem;
namespace {

std::vector<std::string> ChildEnvironment(const fs::path& root) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("TMPDIR=", 0) == 0 || entry.rfind("XDG_RUNTIME_DIR=", 0) == 0 ||
        entry.rfind("QT_QPA_PLATFORM=", 0) == 0)
      continue;
    env.push_back(entry);
  }
  env.push_back("TMPDIR=" + (root / "tmp").string());
  env.push_back("XDG_RUNTIME_DIR=" + (root / "run").string());
  env.push_back("QT_QPA_PLATFORM=offscreen");
  return env;
}

// Reads both pipes until they close or the deadline passes.
void Drain(int outFd, int errFd, RunResult& result, std::chrono::steady_clock::time_point deadline) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      return;
    }
    if (poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      const ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[k]->append(buffer, static_cast<size_t>(n));
      } else {
        fds[k].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

fs::path FixturePath(const std::string& name) { return fs::path(STILLREEL_FIXTURE_DIR) / name; }

ProgramCopy::ProgramCopy(bool withModule) {
  std::string pattern = (fs::temp_directory_path() / "stillreel-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  for (const char* sub : {"bin", "tmp", "work"}) fs::create_directories(root_ / sub);
  fs::create_directories(root_ / "run");
  fs::permissions(root_ / "run", fs::perms::owner_all, fs::perm_options::replace);
  fs::copy_file(STILLREEL_PROGRAM, Program());
  if (withModule) {
    fs::create_directories(root_ / "lib" / "stillreel");
    fs::copy_file(STILLREEL_MODULE, root_ / "lib" / "stillreel" / fs::path(STILLREEL_MODULE).filename());
  }
}

ProgramCopy::~ProgramCopy() {
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

void ProgramCopy::WriteSettings(const std::string& text) const { std::ofstream(SettingsFile()) << text; }

RunResult ProgramCopy::Run(const std::vector<std::string>& arguments, int timeoutSeconds) const {
  int outPipe[2], errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);

  std::vector<std::string> argStore{Program().string()};
  argStore.insert(argStore.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv, envp;
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStore = ChildEnvironment(root_);
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(outPipe[1]);
  close(errPipe[1]);
  RunResult result;
  if (spawned == 0) {
    Drain(outPipe[0], errPipe[0], result, std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds));
    if (result.timedOut) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status) && !result.timedOut) result.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  }
  close(outPipe[0]);
  close(errPipe[0]);
  return result;
}

}  // namespace stillreel::testing
