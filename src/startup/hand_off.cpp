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

#include "common/numbers.h"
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

// Reads one copy's message and answers it; the request with its open
// connection when it was taken.
std::optional<ReceivedHandOff> TakeOne(UniqueFd connection) {
  if (!PeerIsThisUser(connection.get())) return std::nullopt;
  const std::optional<std::string> message = ReadUntilEnd(connection.get(), Clock::now() + kMessageWait);
  if (!message) return std::nullopt;
  DecodedHandOff decoded = DecodeHandOff(*message);
  if (decoded.otherVersion) {
    SendAll(connection.get(), std::string(1, kHandOffOtherVersion) + std::to_string(kHandOffVersion));
    return std::nullopt;
  }
  if (!decoded.handOff || !SendAll(connection.get(), std::string_view(&kHandOffAccepted, 1))) return std::nullopt;
  return ReceivedHandOff{std::move(*decoded.handOff), HandOffReply(std::move(connection))};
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

void AddField(std::string& message, std::string_view key, std::string_view value) {
  message.append(key);
  message.push_back('=');
  message.append(value);
  message.push_back('\0');
}

// Splits "key=value" NUL "key=value" NUL ... into the request; false for a
// malformed field, an unknown or repeated key, or a number that does not convert.
bool ReadFields(std::string_view fields, HandOff& handOff) {
  std::vector<std::string_view> seen;
  while (!fields.empty()) {
    const size_t end = fields.find('\0');
    if (end == std::string_view::npos) return false;
    const std::string_view field = fields.substr(0, end);
    fields.remove_prefix(end + 1);
    const size_t equals = field.find('=');
    if (equals == std::string_view::npos) return false;
    const std::string_view key = field.substr(0, equals);
    const std::string value(field.substr(equals + 1));
    for (std::string_view earlier : seen)
      if (earlier == key) return false;
    seen.push_back(key);
    if (key == "input") handOff.inputPath = value;
    else if (key == "output") handOff.outputPath = value;
    else if (key == "grid") handOff.grid = value;
    else if (key == "size") handOff.cellSize = value;
    else if (key == "startup-id") handOff.startupId = value;
    else if (key == "activation-token") handOff.activationToken = value;
    else if (key == "position") {
      int32_t number = 0;
      if (!ConvertToInt32(value, number)) return false;
      handOff.position = number;
    } else if (key == "quality") {
      uint8_t number = 0;
      if (!ConvertToUInt8(value, number)) return false;
      handOff.quality = number;
    } else {
      return false;
    }
  }
  return true;
}

// The version after the magic, or nothing when the message does not start with the magic.
std::optional<int> VersionOf(std::string_view message, std::string_view& rest) {
  if (message.size() <= kHandOffMagic.size() || message.substr(0, kHandOffMagic.size()) != kHandOffMagic ||
      message[kHandOffMagic.size()] != '\0')
    return std::nullopt;
  message.remove_prefix(kHandOffMagic.size() + 1);
  const size_t end = message.find('\0');
  int32_t version = -1;
  if (end == std::string_view::npos || !ConvertToInt32(std::string(message.substr(0, end)), version)) return -1;
  rest = message.substr(end + 1);
  return version;
}

}  // namespace

std::string EncodeHandOff(const HandOff& handOff) {
  std::string message(kHandOffMagic);
  message.push_back('\0');
  message += std::to_string(kHandOffVersion);
  message.push_back('\0');
  if (!handOff.inputPath.empty()) AddField(message, "input", handOff.inputPath);
  if (!handOff.outputPath.empty()) AddField(message, "output", handOff.outputPath);
  if (handOff.grid) AddField(message, "grid", *handOff.grid);
  if (handOff.cellSize) AddField(message, "size", *handOff.cellSize);
  if (handOff.position) AddField(message, "position", std::to_string(*handOff.position));
  if (handOff.quality) AddField(message, "quality", std::to_string(*handOff.quality));
  if (!handOff.startupId.empty()) AddField(message, "startup-id", handOff.startupId);
  if (!handOff.activationToken.empty()) AddField(message, "activation-token", handOff.activationToken);
  return message;
}

// A message without the magic is a copy of a version that had none: it is
// told the window's version too, and ends as a copy that found another one running.
DecodedHandOff DecodeHandOff(std::string_view message) {
  if (message.size() > kMaxHandOffMessage || message.empty()) return {};
  std::string_view fields;
  const std::optional<int> version = VersionOf(message, fields);
  if (!version) return {.handOff = std::nullopt, .otherVersion = -1};
  if (*version != kHandOffVersion) return {.handOff = std::nullopt, .otherVersion = *version};
  HandOff handOff;
  if (!ReadFields(fields, handOff)) return {};
  return {.handOff = std::move(handOff), .otherVersion = std::nullopt};
}

void MakeHandOffPathsAbsolute(HandOff& handOff, const std::string& workingFolder) {
  handOff.inputPath = Absolute(handOff.inputPath, workingFolder);
  handOff.outputPath = Absolute(handOff.outputPath, workingFolder);
}

void HandOffReply::SendStatus(int status) {
  if (!connection_.valid()) return;
  const char answer[] = {kHandOffFinished, static_cast<char>(static_cast<unsigned char>(status))};
  SendAll(connection_.get(), std::string_view(answer, sizeof answer));
  connection_ = UniqueFd();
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

std::vector<ReceivedHandOff> HandOffListener::TakeWaiting() {
  std::vector<ReceivedHandOff> taken;
  for (;;) {
    UniqueFd connection(accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!connection.valid()) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return taken;  // EAGAIN: nobody else is waiting
    }
    if (std::optional<ReceivedHandOff> received = TakeOne(std::move(connection)))
      taken.push_back(std::move(*received));
  }
}

HandOffResult SendHandOff(const std::string& path, const HandOff& handOff, milliseconds connectRetry, int stopFd) {
  using Kind = HandOffResult::Kind;
  const std::optional<sockaddr_un> address = SocketAddress(path);
  if (!address) return {};
  const UniqueFd fd = ConnectWithin(*address, connectRetry);
  if (!fd.valid()) return {};
  if (!SendAll(fd.get(), EncodeHandOff(handOff)) || shutdown(fd.get(), SHUT_WR) != 0) return {.kind = Kind::NotTaken};
  if (!ReadableBefore(fd.get(), Clock::now() + kAnswerWait)) return {.kind = Kind::NotTaken};
  char answer = 0;
  if (recv(fd.get(), &answer, 1, 0) != 1) return {.kind = Kind::NotTaken};
  if (answer == kHandOffOtherVersion) {
    const std::optional<std::string> rest = ReadUntilEnd(fd.get(), Clock::now() + kMessageWait);
    int32_t version = 0;
    if (!rest || !ConvertToInt32(*rest, version)) version = 0;
    return {.kind = Kind::OtherVersion, .windowVersion = version};
  }
  if (answer != kHandOffAccepted) return {.kind = Kind::NotTaken};
  // The job takes as long as it takes: no deadline, only the stop signals.
  char finished[2] = {};
  size_t got = 0;
  while (got < sizeof finished) {
    pollfd entries[2] = {{fd.get(), POLLIN, 0}, {stopFd, POLLIN, 0}};
    const int ready = poll(entries, stopFd >= 0 ? 2 : 1, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return {.kind = Kind::WindowGone};
    if (stopFd >= 0 && (entries[1].revents & POLLIN)) return {.kind = Kind::Stopped};
    const ssize_t n = recv(fd.get(), finished + got, sizeof finished - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {.kind = Kind::WindowGone};
    got += static_cast<size_t>(n);
  }
  if (finished[0] != kHandOffFinished) return {.kind = Kind::WindowGone};
  return {.kind = Kind::Finished, .status = static_cast<unsigned char>(finished[1])};
}

}  // namespace stillreel
