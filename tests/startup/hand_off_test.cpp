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
#include <thread>

#include "startup/hand_off.h"
#include "startup/single_instance.h"
#include "support/scratch.h"

namespace stillreel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::ScratchFolder;

TEST(HandOffMessageTest, RoundTripsAnyPathBytes) {
  const HandOff cases[] = {
      {"/v/a.mkv", ""},
      {"/v/My Clips/a b.mkv", "/out/sheet.png"},
      {"/v/caf\xE9 \xFF\x01.mkv", "/o/\xE6\x97\xA5.jpg"},  // not UTF-8, control bytes: kept as they are
      {"/v/with \"quote\"\nline.mkv", ""},
  };
  for (const HandOff& c : cases) EXPECT_EQ(DecodeHandOff(EncodeHandOff(c)), c) << c.inputPath;
}

TEST(HandOffMessageTest, MalformedMessagesAreRefused) {
  using namespace std::string_literals;
  const std::string cases[] = {
      ""s,
      "/v/a.mkv"s,                  // no NUL at all
      "/v/a.mkv\0"s,                // one field only
      "\0/out.jpg\0"s,              // no input path
      "/v/a.mkv\0/o.jpg"s,          // the last field not ended
      "/v/a.mkv\0/o.jpg\0extra\0"s, // a third field
      "/v/a.mkv\0\0\0"s,
      std::string(kMaxHandOffMessage, 'a') + "\0\0"s,  // too long
  };
  for (const std::string& c : cases) EXPECT_FALSE(DecodeHandOff(c).has_value()) << c;
}

TEST(HandOffMessageTest, RelativePathsAreMadeAbsoluteAgainstTheWorkingFolder) {
  const struct {
    const char *input, *output, *absoluteInput, *absoluteOutput;
  } cases[] = {
      {"a.mkv", "", "/home/u/a.mkv", ""},
      {"clips/a.mkv", "out.jpg", "/home/u/clips/a.mkv", "/home/u/out.jpg"},
      {"../a.mkv", "/tmp/o.jpg", "/home/u/../a.mkv", "/tmp/o.jpg"},
      {"/v/a.mkv", "", "/v/a.mkv", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AbsoluteHandOff(c.input, c.output, "/home/u"), (HandOff{c.absoluteInput, c.absoluteOutput})) << c.input;
  }
  EXPECT_EQ(AbsoluteHandOff("a.mkv", "", "/").inputPath, "/a.mkv");
}

class HandOffSocketTest : public ::testing::Test {
 protected:
  // Takes what arrives at the listener until count hand-offs are in or time runs out.
  std::vector<HandOff> Receive(HandOffListener& listener, size_t count) {
    std::vector<HandOff> received;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (received.size() < count && std::chrono::steady_clock::now() < deadline) {
      pollfd entry{listener.fd(), POLLIN, 0};
      if (poll(&entry, 1, 50) <= 0) continue;
      for (HandOff& h : listener.TakeWaiting()) received.push_back(std::move(h));
    }
    return received;
  }
  std::future<bool> SendLater(const HandOff& handOff, std::chrono::milliseconds retry = 5000ms) {
    return std::async(std::launch::async, [this, handOff, retry] { return SendHandOff(socket_, handOff, retry); });
  }

  ScratchFolder scratch_;
  fs::path folder_ = scratch_.MakeFolder("run", 0700);
  std::string socket_ = InstanceSocketPath(folder_.string() + "/", "/opt/bin/stillreel");
};

TEST_F(HandOffSocketTest, HandOffIsReceivedAndAnswered) {
  std::unique_ptr<HandOffListener> listener = HandOffListener::Listen(socket_);
  ASSERT_TRUE(listener);
  struct stat info {};
  ASSERT_EQ(lstat(socket_.c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  const HandOff first{"/v/a.mkv", ""}, second{"/v/b c.mkv", "/o/b.png"};
  std::future<bool> a = SendLater(first);
  EXPECT_EQ(Receive(*listener, 1), std::vector<HandOff>{first});
  EXPECT_TRUE(a.get());
  std::future<bool> b = SendLater(second);
  EXPECT_EQ(Receive(*listener, 1), std::vector<HandOff>{second});
  EXPECT_TRUE(b.get());

  listener.reset();
  EXPECT_FALSE(fs::exists(fs::symlink_status(socket_))) << "the socket file goes with the listener";
}

// Copies started together race the first one's listen: a sender waits for it.
TEST_F(HandOffSocketTest, SenderWaitsForTheListenerToAppear) {
  std::future<bool> sent = SendLater({"/v/a.mkv", ""});
  std::this_thread::sleep_for(400ms);
  std::unique_ptr<HandOffListener> listener = HandOffListener::Listen(socket_);
  ASSERT_TRUE(listener);
  EXPECT_EQ(Receive(*listener, 1).size(), 1u);
  EXPECT_TRUE(sent.get());
}

TEST_F(HandOffSocketTest, NobodyListeningMeansNoHandOff) {
  EXPECT_FALSE(SendHandOff(socket_, {"/v/a.mkv", ""}, 200ms));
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
  EXPECT_FALSE(SendHandOff(socket_, {"/v/a.mkv", ""}, 200ms));
  std::unique_ptr<HandOffListener> listener = HandOffListener::Listen(socket_);
  ASSERT_TRUE(listener);
  std::future<bool> sent = SendLater({"/v/a.mkv", ""});
  EXPECT_EQ(Receive(*listener, 1).size(), 1u);
  EXPECT_TRUE(sent.get());
}

// A peer that sends something else gets no answer, and the window goes on.
TEST_F(HandOffSocketTest, MalformedMessageIsDroppedWithoutAnAnswer) {
  std::unique_ptr<HandOffListener> listener = HandOffListener::Listen(socket_);
  ASSERT_TRUE(listener);
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, socket_.c_str());
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(send(fd, "no fields", 9, 0), 9);
  shutdown(fd, SHUT_WR);
  pollfd entry{listener->fd(), POLLIN, 0};
  ASSERT_EQ(poll(&entry, 1, 5000), 1);
  EXPECT_TRUE(listener->TakeWaiting().empty());
  char answer = 0;
  EXPECT_EQ(recv(fd, &answer, 1, 0), 0) << "closed without an answer";
  close(fd);

  std::future<bool> sent = SendLater({"/v/a.mkv", ""});
  EXPECT_EQ(Receive(*listener, 1).size(), 1u);
  EXPECT_TRUE(sent.get());
}

TEST_F(HandOffSocketTest, PathTooLongForASocketGivesNoListener) {
  const std::string tooLong = folder_.string() + "/" + std::string(120, 's') + ".sock";
  EXPECT_FALSE(HandOffListener::Listen(tooLong));
  EXPECT_FALSE(SendHandOff(tooLong, {"/v/a.mkv", ""}, 100ms));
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
