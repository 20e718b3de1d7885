/*
 * Runs one copy of the program as a child and turns what it wrote and how it ended into text for
 * the batch run. Start leaves a non-blocking pipe behind, ReadErrors gathers the child's standard
 * error from it while the child runs, and Reap takes the exit status and the rest of the text.
 * That order matters: FailureReason and PictureNotes look only at the text gathered so far, and
 * the status means something only after Reap.
 */
#include "startup/batch/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <string_view>

#include "common/message_catalogue.h"
#include "common/spawn_child.h"

extern char** environ;

namespace stillreel {
namespace {

constexpr const char* kProductTitle = "Stillreel: ";
// A child's messages are a few lines; more is kept from its start only.
constexpr size_t kMaxErrorBytes = 16 * 1024;

// The calling thread's affinity is what a spawned child starts with.
class PinnedThread {
 public:
  explicit PinnedThread(const cpu_set_t& cores) {
    // Without a saved mask the thread could not be put back, so then its cores are left alone.
    saved_ = sched_getaffinity(0, sizeof previous_, &previous_) == 0;
    if (saved_) sched_setaffinity(0, sizeof cores, &cores);
  }
  ~PinnedThread() {
    if (saved_) sched_setaffinity(0, sizeof previous_, &previous_);
  }
  PinnedThread(const PinnedThread&) = delete;
  PinnedThread& operator=(const PinnedThread&) = delete;

 private:
  cpu_set_t previous_{};
  bool saved_ = false;
};

// The program's environment with Qt's offscreen platform: a copy opens no window.
std::vector<std::string> HeadlessEnvironment() {
  constexpr std::string_view kPlatform = "QT_QPA_PLATFORM=";
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry)
    if (!std::string_view(*entry).starts_with(kPlatform)) environment.emplace_back(*entry);
  environment.push_back(std::string(kPlatform) + "offscreen");
  return environment;
}

}  // namespace

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments,
                         const cpu_set_t& cores) {
  std::array<int, 2> pipeEnds{};
  if (pipe2(pipeEnds.data(), O_CLOEXEC) != 0) return false;
  // Both ends close on exec, so the child keeps only the copy made on its standard error. The
  // parent's write end goes when Start returns; were it kept, the pipe would never report its end.
  UniqueFd readEnd(pipeEnds[0]), writeEnd(pipeEnds[1]);
  SpawnActions actions;
  posix_spawn_file_actions_addopen(&actions.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions.actions, writeEnd.get(), STDERR_FILENO);
  // Own process group, so a terminal's Ctrl-C reaches the batch run alone and
  // each child hears of it once, from the run.
  SpawnAttributes attributes;
  posix_spawnattr_setpgroup(&attributes.attributes, 0);
  if (!StartWithFreshSignals(attributes.attributes, POSIX_SPAWN_SETPGROUP)) return false;

  std::vector<std::string> environment = HeadlessEnvironment();
  // The pointers lead into the strings of environment, as argv's do into argumentTexts, so both
  // vectors must stay unchanged until the spawn is done.
  std::vector<char*> envp = ArgumentPointers(environment);
  std::vector<std::string> argumentTexts = arguments;
  std::vector<char*> argv = ArgumentPointers(argumentTexts);
  PinnedThread pinned(cores);
  if (posix_spawn(&pid_, program.c_str(), &actions.actions, &attributes.attributes, argv.data(), envp.data()) != 0) {
    pid_ = -1;
    return false;
  }
  // Set on the read end alone: ReadErrors can return when the pipe is empty, while the child's own
  // writes still wait for room.
  fcntl(readEnd.get(), F_SETFL, O_NONBLOCK);
  errors_ = std::move(readEnd);
  return true;
}

bool ChildProcess::ReadErrors() {
  if (!errors_.valid()) return false;
  std::array<char, 4096> buffer{};
  while (true) {
    const ssize_t got = read(errors_.get(), buffer.data(), buffer.size());
    if (got > 0) {
      // With 16000 bytes kept, room is 384, so a read of 4096 adds 384. Later reads add nothing
      // but still empty the pipe, or a talkative child would block on a full one.
      const size_t room = kMaxErrorBytes - std::min(kMaxErrorBytes, errorText_.size());
      errorText_.append(buffer.data(), std::min(room, static_cast<size_t>(got)));
      continue;
    }
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    errors_ = UniqueFd();  // the end, or an error that will not pass
    return false;
  }
}

bool ChildProcess::Reap() {
  if (finished_) return true;
  if (pid_ <= 0) return false;
  // A child still running gives 0 here, so the call returns at once and can be repeated.
  if (waitpid(pid_, &status_, WNOHANG) != pid_) return false;
  finished_ = true;
  while (ReadErrors()) {
  }
  return true;
}

void ChildProcess::Signal(int signalNumber) const {
  // The minus sign addresses the group, whose number is the child's pid. Once the child is reaped
  // that number may be given out again, so Running must hold first.
  if (Running()) kill(-pid_, signalNumber);
}

std::string ChildProcess::PictureNotes() const {
  static constexpr std::string_view kNotePrefix = "stillreel: ";
  std::string notes;
  for (size_t start = 0; start < errorText_.size();) {
    size_t end = errorText_.find('\n', start);
    if (end == std::string::npos) end = errorText_.size();
    if (std::string_view(errorText_).substr(start, end - start).starts_with(kNotePrefix))
      notes += errorText_.substr(start, end - start) + "\n";
    start = end + 1;
  }
  return notes;
}

// The copy tells its failure as one titled line (common/job_error.h:
// TellFailuresOnOneLine); other lines (a library's complaint, a crash report)
// stand in only when there is none.
std::string ChildProcess::FailureReason() const {
  std::string told, other;
  for (size_t start = 0; start < errorText_.size();) {
    size_t end = errorText_.find('\n', start);
    if (end == std::string::npos) end = errorText_.size();
    std::string line = errorText_.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    // The lines "Stillreel: A" and "Stillreel: B" become "A; B".
    if (line.starts_with(kProductTitle))
      told += (told.empty() ? "" : "; ") + line.erase(0, std::string_view(kProductTitle).size());
    else
      other += (other.empty() ? "" : " ") + line;
  }
  if (!told.empty()) return told;
  if (!other.empty()) return FillText(MessageId::CopySaidOtherwise, "", other);
  if (pid_ <= 0) return CatalogueText(MessageId::CopyNotStarted);
  if (WIFSIGNALED(status_)) {
    const int signalNumber = WTERMSIG(status_);
    // Signal 9 gives "KILL" and so "SIGKILL"; a number without a name gives null.
    const char* name = sigabbrev_np(signalNumber);
    return FillText(MessageId::CopyEndedBySignal, "", "",
                    {std::to_string(signalNumber), name ? std::string("SIG") + name : "unknown"});
  }
  return FillText(MessageId::CopyEndedWithStatus, "", "", {std::to_string(WEXITSTATUS(status_))});
}

}  // namespace stillreel
