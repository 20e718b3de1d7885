#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "support/program_copy.h"
#include "startup/single_instance.h"
#include "startup/usage_text.h"

namespace stillreel {
namespace {

using test_support::ProgramCopy;
using test_support::ProgramRun;
namespace fs = std::filesystem;

constexpr const char* kMissingFrameServerLine = "Error: error: AviSynth 2.5.7 not installed\n";
constexpr const char* kInvalidCommandLine = "Stillreel: 错误的指令。\n";
constexpr const char* kAlreadyRunningLine = "Stillreel: another copy of this program is already running.\n";

struct EndCase {
  std::vector<std::string> arguments;
  bool module;
  int status;
  std::string out;
  std::string err;
};

// Runs that end during start-up, with their exact output and status.
TEST(ProgramEndTest, StatusesAndMessages) {
  const EndCase cases[] = {
      {{"--help"}, false, 0, UsageText(), ""},
      {{"-h"}, false, 0, UsageText(), ""},
      {{"--version"}, false, 0, "Stillreel v1.10\n", ""},
      {{}, false, 2, "", UsageText()},                    // headless, names no video
      {{"/x"}, false, 2, "", UsageText()},
      {{"/m", "3x3", "/home/u/a.mkv"}, false, 2, "",  // only /i names it once options stand
       "Stillreel: The value \"3x3 /home/u/a.mkv\" of /m is refused (not a number). Expected CxR, columns and rows "
       "of 1 or more joined by a lower-case x, such as 4x3, at most 10000 cells.\n"},
      {{"/m", "3x3", "/x"}, false, 2, "", UsageText()},
      {{"/i", "/tmp/a.mkv"}, false, 2, "", kMissingFrameServerLine},
      {{"/tmp/My Clips/a.mkv"}, false, 2, "", kMissingFrameServerLine},
      {{"/I", "/v/job.AVS", "/x"}, false, 2, "", kMissingFrameServerLine},
      {{"/i", "/v/a\nb.mkv"}, true, 2, "", kInvalidCommandLine},  // cannot stand in the script
      {{"/v/a\rb.mkv"}, true, 2, "", kInvalidCommandLine},
  };
  for (const EndCase& c : cases) {
    ProgramCopy copy;
    if (c.module) copy.InstallModule();
    const ProgramRun run = copy.Run(c.arguments);
    const std::string what = c.arguments.empty() ? "(none)" : c.arguments[0] + " ...";
    EXPECT_EQ(run.status, c.status) << what;
    EXPECT_EQ(run.out, c.out) << what;
    EXPECT_EQ(run.err, c.err) << what;
    EXPECT_FALSE(fs::exists(copy.runtimeFolder() / "VB263.avs")) << what;
  }
}

bool MentionsFrameServer(const ProgramRun& run) { return run.err.find("AviSynth") != std::string::npos; }

// The module is looked for in <program folder>/../lib/stillreel of each copy.
TEST(ProgramEndTest, FrameServerModuleBesideTheProgram) {
  ProgramCopy without;
  ProgramCopy with;
  with.InstallModule();
  const ProgramRun missing = without.Run({"/i", "/v/a.mkv"});
  const ProgramRun present = with.Run({"/i", "/v/a.mkv"});
  EXPECT_EQ(missing.err, kMissingFrameServerLine);
  EXPECT_FALSE(MentionsFrameServer(present)) << present.err;
  EXPECT_NE(present.status, 2);
  EXPECT_NE(present.status, 3);
}

// The settings file sits beside the program and is named after it: AVSInput=1
// sends an .avi through the frame server, which is missing here.
TEST(ProgramSettingsTest, SettingsFileOfTheProgramsOwnName) {
  const std::string routeAvi = "[Setting]\r\nAVSInput=1\r\n";
  ProgramCopy plain;
  EXPECT_FALSE(MentionsFrameServer(plain.Run({"/v/a.avi"})));

  ProgramCopy configured;
  configured.WriteSettings(routeAvi);
  EXPECT_EQ(configured.Run({"/v/a.avi"}).err, kMissingFrameServerLine);
  EXPECT_FALSE(MentionsFrameServer(configured.Run({"/i", "/v/a.avi", "/a", "0"})));  // option overrides

  ProgramCopy renamed("grab");
  renamed.WriteSettings(routeAvi);
  EXPECT_EQ(renamed.Run({"/v/a.avi"}).err, kMissingFrameServerLine);
  test_support::WriteWholeFile(renamed.program().parent_path() / "stillreel.ini", "[Setting]\nAVSInput=0\n");
  EXPECT_EQ(renamed.Run({"/v/a.avi"}).err, kMissingFrameServerLine);  // grab reads grab.ini only
}

// Each place of the search is read by the program itself, and the first file
// found is read whole: AVSInput=1 of a later file does not show through.
TEST(ProgramSettingsTest, SettingsFileSearchOrder) {
  const std::string routeAvi = "[Setting]\nAVSInput=1\n", other = "[Setting]\nQuality=70\n";
  ProgramCopy user;
  user.WriteUserSettings(routeAvi);
  EXPECT_EQ(user.Run({"/v/a.avi"}).err, kMissingFrameServerLine);
  user.WriteSettings(other);
  EXPECT_FALSE(MentionsFrameServer(user.Run({"/v/a.avi"})));

  ProgramCopy installed;
  installed.WriteInstalledSettings(routeAvi);
  EXPECT_EQ(installed.Run({"/v/a.avi"}).err, kMissingFrameServerLine);
  installed.WriteUserSettings(other);
  EXPECT_FALSE(MentionsFrameServer(installed.Run({"/v/a.avi"})));
}

// Holds the lock a running copy of program would hold.
class HeldLock {
 public:
  explicit HeldLock(const ProgramCopy& copy)
      : fd_(open(InstanceLockPath(copy.runtimeFolder().string() + "/", fs::canonical(copy.program()).string()).c_str(),
                 O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(flock(fd_, LOCK_EX | LOCK_NB), 0);
  }
  ~HeldLock() { Release(); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  void Release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

TEST(SingleInstanceTest, SecondCopyEndsAtOnceWhileTheLockIsHeld) {
  ProgramCopy copy;
  HeldLock lock(copy);
  const ProgramRun second = copy.Run({"/i", "/tmp/a.mkv"});
  EXPECT_EQ(second.status, 3);
  EXPECT_EQ(second.err, kAlreadyRunningLine);
  EXPECT_EQ(second.out, "");
  EXPECT_EQ(copy.Run({}).status, 3);

  lock.Release();
  for (int run = 0; run < 2; ++run) {  // the lock dies with each run's process
    const ProgramRun after = copy.Run({"/i", "/tmp/a.mkv"});
    EXPECT_EQ(after.status, 2);
    EXPECT_EQ(after.err, kMissingFrameServerLine);
  }
}

TEST(SingleInstanceTest, CopyAtAnotherPathIsAnotherProgram) {
  ProgramCopy first;
  ProgramCopy second;
  // Both copies share one runtime folder: only the program path tells them apart.
  const fs::path sharedLock =
      InstanceLockPath(second.runtimeFolder().string() + "/", fs::canonical(first.program()).string());
  const int fd = open(sharedLock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(second.Run({"/i", "/tmp/a.mkv"}).status, 2);
  close(fd);
}

TEST(SingleInstanceTest, LockFileIsPrivateAndNamedAfterTheProgram) {
  ProgramCopy copy;
  copy.Run({"/i", "/tmp/a.mkv"});
  const fs::path lock =
      InstanceLockPath(copy.runtimeFolder().string() + "/", fs::canonical(copy.program()).string());
  ASSERT_TRUE(fs::is_regular_file(lock));
  EXPECT_EQ(fs::status(lock).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_NE(InstanceLockPath("/r/", "/a/bin/stillreel"), InstanceLockPath("/r/", "/b/bin/stillreel"));
}

}  // namespace
}  // namespace stillreel
