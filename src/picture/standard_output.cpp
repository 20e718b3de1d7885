#include "picture/standard_output.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace stillreel {
namespace {

int g_held = -1;

// A write to a pipe whose reader is gone raises SIGPIPE; held back around the
// write and taken away after it, it leaves the failure to be told as EPIPE.
class PipeSignalHeld {
 public:
  PipeSignalHeld() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
  }
  ~PipeSignalHeld() {
    const timespec now{};
    while (sigtimedwait(&pipe_, nullptr, &now) == SIGPIPE) {
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  PipeSignalHeld(const PipeSignalHeld&) = delete;
  PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

 private:
  sigset_t pipe_{}, previous_{};
};

}  // namespace

bool IsStandardOutput(const std::string& path) { return path == kStandardOutputPath; }

void ReserveStandardOutput() {
  if (g_held >= 0) return;
  g_held = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (g_held >= 0) dup2(STDERR_FILENO, STDOUT_FILENO);
}

int StandardOutputDescriptor() { return g_held >= 0 ? g_held : STDOUT_FILENO; }

std::optional<std::string> WriteStandardOutput(std::string_view bytes) {
  const PipeSignalHeld held;
  const int fd = StandardOutputDescriptor();
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return std::string(std::strerror(written < 0 ? errno : EIO));
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return std::nullopt;
}

}  // namespace stillreel
