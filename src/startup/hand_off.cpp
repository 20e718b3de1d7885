#include "startup/hand_off.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include "common/path_helpers.h"

namespace stillreel {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr mode_t kSocketMode = 0600;
constexpr int kListenBacklog = 64;
// A copy sends its message at once after connecting; the window waits no
// longer than this for it, so a stuck peer cannot hold the window up.
constexpr milliseconds kMessageWait{1000};
// The window answers from its event loop, which a job reaches between frames.
constexpr milliseconds kAnswerWait{20000};
constexpr milliseconds kConnectPause{50};

std::optional<sockaddr_un> SocketAddress(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path name, never the abstract namespace: the name must not start with NUL.
  if (path.empty() || path.front() == '\0' || path.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, path.data(), path.size());
  return address;
}

int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits until fd is readable or the deadline passes.
bool ReadableBefore(int fd, Clock::time_point deadline) {
  pollfd entry{fd, POLLIN, 0};
  for (;;) {
    const int ready = poll(&entry, 1, MillisecondsLeft(deadline));
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

// Everything the peer sends until it stops sending; nothing when it sends too
// much or does not finish before the deadline.
std::optional<std::string> ReadUntilEnd(int fd, Clock::time_point deadline) {
  std::string message;
  char buffer[4096];
  while (ReadableBefore(fd, deadline)) {
    const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n == 0) return message;
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return std::nullopt;
    }
    message.append(buffer, static_cast<size_t>(n));
    if (message.size() > kMaxHandOffMessage) return std::nullopt;
  }
  return std::nullopt;
}

bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// The folder is the user's own with mode 0700; the peer's user is asked as well.
bool PeerIsThisUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
}

std::optional<HandOff> TakeOne(int connection) {
  if (!PeerIsThisUser(connection)) return std::nullopt;
  const std::optional<std::string> message = ReadUntilEnd(connection, Clock::now() + kMessageWait);
  if (!message) return std::nullopt;
  std::optional<HandOff> handOff = DecodeHandOff(*message);
  if (handOff && !SendAll(connection, std::string_view(&kHandOffAccepted, 1))) return std::nullopt;
  return handOff;
}

// Connects, trying again while the socket file is missing or nobody listens yet.
UniqueFd ConnectWithin(const sockaddr_un& address, milliseconds retry) {
  const auto deadline = Clock::now() + retry;
  for (;;) {
    UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid()) return UniqueFd();
    if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
    const bool nobodyYet = errno == ENOENT || errno == ECONNREFUSED || errno == EAGAIN || errno == EINTR;
    if (!nobodyYet || Clock::now() >= deadline) return UniqueFd();
    std::this_thread::sleep_for(kConnectPause);
  }
}

std::string Absolute(const std::string& path, const std::string& workingFolder) {
  if (path.empty() || path.front() == kPathSeparator) return path;
  return AddBackslash(workingFolder) + path;
}

}  // namespace

std::string EncodeHandOff(const HandOff& handOff) {
  std::string message = handOff.inputPath;
  message.push_back('\0');
  message += handOff.outputPath;
  message.push_back('\0');
  return message;
}

std::optional<HandOff> DecodeHandOff(std::string_view message) {
  if (message.size() > kMaxHandOffMessage) return std::nullopt;
  const size_t first = message.find('\0');
  if (first == 0 || first == std::string_view::npos) return std::nullopt;
  const size_t second = message.find('\0', first + 1);
  if (second != message.size() - 1) return std::nullopt;
  return HandOff{std::string(message.substr(0, first)), std::string(message.substr(first + 1, second - first - 1))};
}

HandOff AbsoluteHandOff(const std::string& inputPath, const std::string& outputPath,
                        const std::string& workingFolder) {
  return HandOff{Absolute(inputPath, workingFolder), Absolute(outputPath, workingFolder)};
}

HandOffListener::HandOffListener(UniqueFd fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}

HandOffListener::~HandOffListener() { unlink(path_.c_str()); }

std::unique_ptr<HandOffListener> HandOffListener::Listen(const std::string& path) {
  const std::optional<sockaddr_un> address = SocketAddress(path);
  if (!address) return nullptr;
  UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.valid()) return nullptr;
  struct stat info {};
  if (lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) unlink(path.c_str());
  if (bind(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) return nullptr;
  // Not made public by a loose umask either; the folder alone already keeps others out.
  if (chmod(path.c_str(), kSocketMode) != 0 || listen(fd.get(), kListenBacklog) != 0) {
    unlink(path.c_str());
    return nullptr;
  }
  return std::make_unique<HandOffListener>(std::move(fd), path);
}

std::vector<HandOff> HandOffListener::TakeWaiting() {
  std::vector<HandOff> taken;
  for (;;) {
    UniqueFd connection(accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!connection.valid()) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return taken;  // EAGAIN: nobody else is waiting
    }
    if (std::optional<HandOff> handOff = TakeOne(connection.get())) taken.push_back(std::move(*handOff));
  }
}

bool SendHandOff(const std::string& path, const HandOff& handOff, milliseconds connectRetry) {
  const std::optional<sockaddr_un> address = SocketAddress(path);
  if (!address) return false;
  const UniqueFd fd = ConnectWithin(*address, connectRetry);
  if (!fd.valid() || !SendAll(fd.get(), EncodeHandOff(handOff)) || shutdown(fd.get(), SHUT_WR) != 0) return false;
  if (!ReadableBefore(fd.get(), Clock::now() + kAnswerWait)) return false;
  char answer = 0;
  return recv(fd.get(), &answer, 1, 0) == 1 && answer == kHandOffAccepted;
}

}  // namespace stillreel
