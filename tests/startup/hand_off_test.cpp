// The hand-off of a video from a later copy to the running window: the
// message, the paths made absolute, and the socket between the two ends.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <optional>
#include <thread>

#include "startup/hand_off.h"
#include "startup/single_instance.h"
#include "support/scratch.h"

namespace stillreel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::ScratchFolder;

HandOff Video(std::string input, std::string output = {}) {
  HandOff handOff;
  handOff.inputPath = std::move(input);
  handOff.outputPath = std::move(output);
  return handOff;
}

TEST(HandOffMessageTest, RoundTripsEveryFieldAndAnyPathBytes) {
  HandOff everything = Video("/v/My Clips/a b.mkv", "/out/still5.jpg");
  everything.grid = "1x1";
  everything.cellSize = "";  // named, and empty: the video's own size
  everything.position = -5;
  everything.quality = 0;
  everything.startupId = "launcher-12-host-stillreel-0_TIME4711";
  everything.activationToken = "token=with=equals";
  HandOff raiseOnly;
  raiseOnly.startupId = "x_TIME1";
  const HandOff cases[] = {
      Video("/v/a.mkv"),
      everything,
      raiseOnly,
      HandOff{},
      Video("/v/caf\xE9 \xFF\x01.mkv", "/o/\xE6\x97\xA5.jpg"),  // not UTF-8, control bytes: kept as they are
      Video("/v/with \"quote\"\nline=x.mkv"),
  };
  for (const HandOff& c : cases) {
    const DecodedHandOff decoded = DecodeHandOff(EncodeHandOff(c));
    EXPECT_EQ(decoded.handOff, c) << c.inputPath;
    EXPECT_FALSE(decoded.otherVersion);
  }
}

TEST(HandOffMessageTest, MalformedMessagesAreRefusedAndOtherVersionsNamed) {
  using namespace std::string_literals;
  const std::string head = "stillreel-hand-off\0"s + std::to_string(kHandOffVersion) + "\0"s;
  const struct {
    const char* what;
    std::string message;
    std::optional<int> otherVersion;
  } cases[] = {
      {"empty", ""s, std::nullopt},
      {"field without =", head + "input\0"s, std::nullopt},
      {"unknown key", head + "input=/v/a.mkv\0colour=red\0"s, std::nullopt},
      {"repeated key", head + "input=/v/a.mkv\0input=/v/b.mkv\0"s, std::nullopt},
      {"last field not ended", head + "input=/v/a.mkv"s, std::nullopt},
      {"quality out of range", head + "input=/v/a.mkv\0quality=300\0"s, std::nullopt},
      {"position not a number", head + "input=/v/a.mkv\0position=ten\0"s, std::nullopt},
      {"too long", head + "input=/"s + std::string(kMaxHandOffMessage, 'a') + "\0"s, std::nullopt},
      {"a later version", "stillreel-hand-off\0"s "3\0input=/v/a.mkv\0"s, 3},
      {"the first, unversioned form", "/v/a.mkv\0/o.jpg\0"s, -1},
      {"a version that is no number", "stillreel-hand-off\0two\0"s, -1},
  };
  for (const auto& c : cases) {
    const DecodedHandOff decoded = DecodeHandOff(c.message);
    EXPECT_FALSE(decoded.handOff) << c.what;
    EXPECT_EQ(decoded.otherVersion, c.otherVersion) << c.what;
  }
}

TEST(HandOffMessageTest, RelativePathsAreMadeAbsoluteAgainstTheWorkingFolder) {
  const struct {
    const char *input, *output, *absoluteInput, *absoluteOutput;
  } cases[] = {
      {"a.mkv", "", "/home/u/a.mkv", ""},
      {"clips/a.mkv", "out.jpg", "/home/u/clips/a.mkv", "/home/u/out.jpg"},
      {"../a.mkv", "/tmp/o.jpg", "/home/u/../a.mkv", "/tmp/o.jpg"},
      {"/v/a.mkv", "", "/v/a.mkv", ""},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    HandOff handOff = Video(c.input, c.output);
    MakeHandOffPathsAbsolute(handOff, "/home/u");
    EXPECT_EQ(handOff, Video(c.absoluteInput, c.absoluteOutput)) << c.input;
  }
  HandOff atRoot = Video("a.mkv");
  MakeHandOffPathsAbsolute(atRoot, "/");
  EXPECT_EQ(atRoot.inputPath, "/a.mkv");
}

// Connects to the socket at path, sends the bytes and returns everything it
// answers until it closes.
std::string RawExchange(const std::string& path, const std::string& bytes) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return "(no connection)";
  send(fd, bytes.data(), bytes.size(), 0);
  shutdown(fd, SHUT_WR);
  std::string answer;
  char buffer[64];
  for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<size_t>(n));
  close(fd);
  return answer;
}

class HandOffSocketTest : public ::testing::Test {
 protected:
  // Takes what arrives at the listener until count hand-offs are in or time runs out.
  std::vector<ReceivedHandOff> Receive(HandOffListener& listener, size_t count) {
    std::vector<ReceivedHandOff> received;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (received.size() < count && std::chrono::steady_clock::now() < deadline) {
      pollfd entry{listener.fd(), POLLIN, 0};
      if (poll(&entry, 1, 50) <= 0) continue;
      for (ReceivedHandOff& h : listener.TakeWaiting()) received.push_back(std::move(h));
    }
    return received;
  }
  std::future<HandOffResult> SendLater(const HandOff& handOff, std::chrono::milliseconds retry = 5000ms,
                                       int stopFd = -1) {
    return std::async(std::launch::async,
                      [this, handOff, retry, stopFd] { return SendHandOff(socket_, handOff, retry, stopFd); });
  }
  // Takes one request, answers it with the status, and gives what the sender saw.
  static HandOffResult Finish(std::vector<ReceivedHandOff> received, std::future<HandOffResult>& sent, int status) {
    if (received.size() != 1) return {};
    received[0].reply.SendStatus(status);
    return sent.get();
  }

  ScratchFolder scratch_;
  fs::path folder_ = scratch_.MakeFolder("run", 0700);
  std::string socket_ = InstanceSocketPath(folder_.string() + "/", "/opt/bin/stillreel");
};

using Kind = HandOffResult::Kind;

// The later copy hears the job's status only once the window sends it.
TEST_F(HandOffSocketTest, RequestIsReceivedAndTheJobsStatusReachesTheSender) {
  std::unique_ptr<HandOffListener> listener = HandOffListener::Listen(socket_);
  ASSERT_TRUE(listener);
  struct stat info {};
  ASSERT_EQ(lstat(socket_.c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  HandOff still = Video("/v/b c.mkv", "/o/still5.jpg");
  still.grid = "1x1";
  still.position = 5;
  for (int status : {0, 1}) {
    std::future<HandOffResult> sent = SendLater(still);
    std::vector<ReceivedHandOff> received = Receive(*listener, 1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].request, still);
    EXPECT_EQ(sent.wait_for(300ms), std::future_status::timeout) << "the sender waits for the job";
    const HandOffResult result = Finish(std::move(received), sent, status);
    EXPECT_EQ(result.kind, Kind::Finished);
    EXPECT_EQ(result.status, status);
  }
  // A window that goes before the job ends drops the reply unsent.
  std::future<HandOffResult> sent = SendLater(Video("/v/a.mkv"));
  Receive(*listener, 1).clear();
  EXPECT_EQ(sent.get().kind, Kind::WindowGone);

  listener.reset();
  EXPECT_FALSE(fs::exists(fs::symlink_status(socket_))) << "the socket file goes with the listener";
}

// Copies started together race the first one's listen: a sender waits for it.
TEST_F(HandOffSocketTest, SenderWaitsForTheListenerToAppear) {
  std::future<HandOffResult> sent = SendLater(Video("/v/a.mkv"));
  std::this_thread::sleep_for(400ms);
  std::unique_ptr<HandOffListener> listener = HandOffListener::Listen(socket_);
  ASSERT_TRUE(listener);
  EXPECT_EQ(Finish(Receive(*listener, 1), sent, 0).kind, Kind::Finished);
}

TEST_F(HandOffSocketTest, NobodyListeningMeansNoWindow) {
  EXPECT_EQ(SendHandOff(socket_, Video("/v/a.mkv"), 200ms).kind, Kind::NoWindow);
  // A socket file left by a copy that ended abruptly: nobody answers at it,
  // and the next listener replaces it.
  {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket_.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
  }
  EXPECT_EQ(SendHandOff(socket_, Video("/v/a.mkv"), 200ms).kind, Kind::NoWindow);
  std::unique_ptr<HandOffListener> listener = HandOffListener::Listen(socket_);
  ASSERT_TRUE(listener);
  std::future<HandOffResult> sent = SendLater(Video("/v/a.mkv"));
  EXPECT_EQ(Finish(Receive(*listener, 1), sent, 0).kind, Kind::Finished);
}

// A peer that sends something else gets no answer, one of another version is
// told the window's version, and the window goes on.
TEST_F(HandOffSocketTest, MalformedAndOtherVersionMessagesAreNotTaken) {
  using namespace std::string_literals;
  std::unique_ptr<HandOffListener> listener = HandOffListener::Listen(socket_);
  ASSERT_TRUE(listener);
  const std::string mine = std::to_string(kHandOffVersion);
  const struct {
    const char* what;
    std::string message, answer;
  } cases[] = {
      {"malformed", "stillreel-hand-off\0"s + mine + "\0no fields"s, ""},
      {"a later version", "stillreel-hand-off\0" "3\0input=/v/a.mkv\0"s, "V" + mine},
      {"the first, unversioned form", "/v/a.mkv\0\0"s, "V" + mine},
  };
  for (const auto& c : cases) {
    std::future<std::string> answer =
        std::async(std::launch::async, [this, &c] { return RawExchange(socket_, c.message); });
    pollfd entry{listener->fd(), POLLIN, 0};
    ASSERT_EQ(poll(&entry, 1, 5000), 1);
    EXPECT_TRUE(listener->TakeWaiting().empty()) << c.what;
    EXPECT_EQ(answer.get(), c.answer) << c.what;
  }
  std::future<HandOffResult> sent = SendLater(Video("/v/a.mkv"));
  EXPECT_EQ(Finish(Receive(*listener, 1), sent, 0).kind, Kind::Finished);
}

// The sender's side of a window of another version: it says which.
TEST_F(HandOffSocketTest, SenderNamesTheVersionOfAWindowThatRefusesIt) {
  const int server = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, socket_.c_str());
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(server, 1), 0);
  std::future<HandOffResult> sent = SendLater(Video("/v/a.mkv"));
  const int peer = accept(server, nullptr, nullptr);
  ASSERT_GE(peer, 0);
  char buffer[256];
  while (recv(peer, buffer, sizeof buffer, 0) > 0) {
  }
  ASSERT_EQ(send(peer, "V7", 2, 0), 2);
  close(peer);
  close(server);
  const HandOffResult result = sent.get();
  EXPECT_EQ(result.kind, Kind::OtherVersion);
  EXPECT_EQ(result.windowVersion, 7);
}

// A stop signal while the later copy waits for the job ends its wait at once.
TEST_F(HandOffSocketTest, TheWaitForTheJobEndsWhenTheStopDescriptorFires) {
  std::unique_ptr<HandOffListener> listener = HandOffListener::Listen(socket_);
  ASSERT_TRUE(listener);
  int stop[2];
  ASSERT_EQ(pipe(stop), 0);
  std::future<HandOffResult> sent = SendLater(Video("/v/a.mkv"), 5000ms, stop[0]);
  std::vector<ReceivedHandOff> received = Receive(*listener, 1);
  ASSERT_EQ(received.size(), 1u);
  ASSERT_EQ(write(stop[1], "x", 1), 1);
  EXPECT_EQ(sent.get().kind, Kind::Stopped);
  close(stop[0]);
  close(stop[1]);
}

TEST_F(HandOffSocketTest, PathTooLongForASocketGivesNoListener) {
  const std::string tooLong = folder_.string() + "/" + std::string(120, 's') + ".sock";
  EXPECT_FALSE(HandOffListener::Listen(tooLong));
  EXPECT_EQ(SendHandOff(tooLong, Video("/v/a.mkv"), 100ms).kind, Kind::NoWindow);
}

// The private folder keeps every other user out: run as root, a child that
// becomes "nobody" cannot connect.
TEST_F(HandOffSocketTest, OtherUserCannotConnect) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  chmod(scratch_.path().c_str(), 0755);  // up to the private folder, anyone may pass
  std::unique_ptr<HandOffListener> listener = HandOffListener::Listen(socket_);
  ASSERT_TRUE(listener);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(2);
    if (access(scratch_.path().c_str(), X_OK) != 0) _exit(3);  // a closed folder further up would prove nothing
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket_.c_str());
    const bool refused = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno == EACCES;
    _exit(refused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: connected; 2: could not become nobody; 3: an outer folder is closed";
}

}  // namespace
}  // namespace stillreel
