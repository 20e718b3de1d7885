#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "support/program_copy.h"
#include "support/scratch.h"
#include "startup/single_instance.h"
#include "startup/usage_text.h"

namespace stillreel {
namespace {

using test_support::ProgramCopy;
using test_support::ProgramRun;
namespace fs = std::filesystem;

constexpr const char* kMissingFrameServerLine = "Error: error: AviSynth 2.5.7 not installed\n";
constexpr const char* kInvalidCommandLine = "Stillreel: 错误的指令。\n";
constexpr const char* kNoVideoNamedLines =
    "Stillreel: No video was named: once an option is given, only /i names the video.\n"
    "Stillreel: Name it with /i VIDEO, or give the video's path alone, without options.\n";
constexpr const char* kAlreadyRunningLine = "Stillreel: another copy of this program is already running.\n";

std::string RefusedText(const std::string& argument) {
  return "stillreel: unknown option " + argument + "\n\n" + UsageText();
}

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
      // Options without /i name no video, the path before them included, and
      // no script is written for the empty path, module or not.
      {{"/x"}, false, 2, "", kNoVideoNamedLines},
      {{"/m", "3x3", "/home/u/a.mkv"}, false, 2, "",  // only /i names it once options stand
       "Stillreel: The value \"3x3 /home/u/a.mkv\" of /m is refused: not a number. Expected CxR, columns and rows "
       "of 1 or more joined by a lower-case x, such as 4x3, at most 10000 cells.\n"},
      {{"/home/u/a.mkv", "/x"}, true, 2, "", kNoVideoNamedLines},
      {{"/m", "2x2"}, true, 2, "", kNoVideoNamedLines},
      {{"/i", "/o", "/tmp/out.jpg"}, true, 2, "", kNoVideoNamedLines},  // /i without its value
      {{"/i", "/tmp/a.mkv"}, false, 2, "", kMissingFrameServerLine},
      {{"/tmp/My Clips/a.mkv"}, false, 2, "", kMissingFrameServerLine},
      {{"/I", "/v/job.AVS", "/x"}, false, 2, "", kMissingFrameServerLine},
      {{"/i", "/v/a\nb.mkv"}, true, 2, "", kInvalidCommandLine},  // cannot stand in the script
      {{"/v/a\rb.mkv"}, true, 2, "", kInvalidCommandLine},
      // Arguments that start with "-": four options, the rest refused, but
      // the value right after a "/" option and "-" alone are no options.
      {{"--bogus"}, false, 2, "", RefusedText("--bogus")},
      {{"-v"}, false, 2, "", RefusedText("-v")},
      {{"-i", "a.mp4", "-o", "out.jpg", "-s", "256"}, false, 2, "", RefusedText("-i")},
      {{"--", "a.mp4"}, false, 2, "", RefusedText("--")},
      {{"/i", "/tmp/a.mkv", "--batch"}, false, 2, "", RefusedText("--batch")},  // a mode comes first
      {{"/x", "-foo.mp4"}, false, 2, "", RefusedText("-foo.mp4")},              // /x takes no value
      {{"/m", "3x3", "--help", "/i", "a.mkv"}, false, 0, UsageText(), ""},
      {{"--bogus", "--help"}, false, 2, "", RefusedText("--bogus")},
      {{"/i", "-foo.mp4"}, false, 2, "", kMissingFrameServerLine},
      {{"/p", "-5", "/i", "/tmp/a.mkv"}, false, 2, "", kMissingFrameServerLine},
      {{"./-foo.mp4"}, false, 2, "", kMissingFrameServerLine},
      {{"-"}, false, 2, "", kMissingFrameServerLine},
      {{"--headless", "--version"}, false, 0, "Stillreel v1.10\n", ""},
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

fs::path LockPathOf(const ProgramCopy& copy) {
  return InstanceLockPath(copy.runtimeFolder().string() + "/", fs::canonical(copy.program()).string());
}

// True once some process holds the lock at path, within ten seconds.
bool LockedSoon(const fs::path& path) {
  for (int i = 0; i < 1000; ++i) {
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
      const bool taken = flock(fd, LOCK_EX | LOCK_NB) != 0;
      close(fd);
      if (taken) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// A window session that waits idle holds the lock, in a private file named
// after the program, until it ends.
TEST(SingleInstanceTest, WindowSessionHoldsAPrivateLockNamedAfterTheProgram) {
  ProgramCopy copy;
  copy.UseWindowSession();
  test_support::RunningProgram window = copy.Start({});
  ASSERT_TRUE(LockedSoon(LockPathOf(copy)));
  EXPECT_EQ(fs::status(LockPathOf(copy)).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  window.Signal(SIGTERM);
  EXPECT_EQ(window.Finish().status, 128 + SIGTERM);
  EXPECT_NE(InstanceLockPath("/r/", "/a/bin/stillreel"), InstanceLockPath("/r/", "/b/bin/stillreel"));
}

TEST(SingleInstanceTest, LaterWindowSessionEndsWhileTheLockIsHeld) {
  ProgramCopy copy;
  copy.UseWindowSession();
  HeldLock lock(copy);
  const ProgramRun second = copy.Run({});
  EXPECT_EQ(second.status, 3);
  EXPECT_EQ(second.err, kAlreadyRunningLine);
  EXPECT_EQ(second.out, "");
  // With a video it first tries to hand it over; nobody listens here.
  EXPECT_EQ(copy.Run({"/i", "/tmp/a.mkv"}).status, 3);
}

TEST(SingleInstanceTest, CopyAtAnotherPathIsAnotherProgram) {
  ProgramCopy first;
  ProgramCopy second;
  second.UseWindowSession();
  // Both copies share one runtime folder: only the program path tells them apart.
  const fs::path firstsLock =
      InstanceLockPath(second.runtimeFolder().string() + "/", fs::canonical(first.program()).string());
  const int fd = open(firstsLock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  test_support::RunningProgram window = second.Start({});
  EXPECT_TRUE(LockedSoon(LockPathOf(second)));
  window.Signal(SIGTERM);
  EXPECT_EQ(window.Finish().status, 128 + SIGTERM);
  close(fd);
}

// A run that shows no window, for want of a display or by --headless, takes
// no lock and hands nothing over: it runs while a window holds the lock, and
// leaves no lock file behind when none is there.
TEST(SingleInstanceTest, HeadlessRunsIgnoreTheLock) {
  const struct {
    bool windowPlatform;  // a display there, and --headless
    std::vector<std::string> arguments;
  } cases[] = {
      {false, {"/i", "/tmp/a.mkv"}},
      {true, {"--headless", "/i", "/tmp/a.mkv"}},
      {true, {"/i", "/tmp/a.mkv", "--headless"}},
  };
  for (const auto& c : cases) {
    ProgramCopy copy;
    if (c.windowPlatform) copy.UseWindowSession();
    const ProgramRun alone = copy.Run(c.arguments);
    EXPECT_EQ(alone.err, kMissingFrameServerLine) << c.arguments[0];
    EXPECT_FALSE(fs::exists(LockPathOf(copy))) << c.arguments[0];
    HeldLock lock(copy);
    const ProgramRun beside = copy.Run(c.arguments);
    EXPECT_EQ(beside.status, 2) << c.arguments[0];
    EXPECT_EQ(beside.err, kMissingFrameServerLine) << c.arguments[0];
  }
}

// Four headless runs of one program at once, while its window holds the lock,
// each make their own picture.
TEST(SingleInstanceTest, FourHeadlessRunsAtOnceAllSucceed) {
  ProgramCopy copy;
  copy.InstallRealModule();
  HeldLock lock(copy);
  const fs::path clip = fs::path(STILLREEL_VIDEO_FIXTURES) / "h264_25frames.mp4";
  std::vector<test_support::RunningProgram> runs;
  for (int i = 0; i < 4; ++i) {
    const std::string output = (copy.folder() / ("sheet" + std::to_string(i) + ".jpg")).string();
    runs.push_back(copy.Start({"/i", clip.string(), "/m", "2x2", "/s", "64x48", "/o", output}, {},
                              "run" + std::to_string(i)));
  }
  for (int i = 0; i < 4; ++i) {
    const fs::path output = copy.folder() / ("sheet" + std::to_string(i) + ".jpg");
    const ProgramRun run = runs[i].Finish();
    EXPECT_EQ(run.status, 0) << i << ": " << run.err;
    EXPECT_EQ(run.out, output.string() + "\n") << i;
    EXPECT_EQ(test_support::ReadWholeFile(output).substr(0, 3), "\xff\xd8\xff") << i;
  }
}

// A window session refuses an unknown "-" argument too, before any window.
TEST(SingleInstanceTest, WindowSessionRefusesAnUnknownOption) {
  ProgramCopy copy;
  copy.UseWindowSession();
  const ProgramRun run = copy.Run({"-foo.mp4"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, RefusedText("-foo.mp4"));
  EXPECT_FALSE(fs::exists(LockPathOf(copy)));
}

}  // namespace
}  // namespace stillreel
