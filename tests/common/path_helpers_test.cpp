/*
 * Checks the path cuts, the test for plain files and the folder lookups, the latter two against
 * real files and folders. TMPDIR and XDG_RUNTIME_DIR belong to the whole process and a folder once
 * found is remembered, so a test must set its environment before its first TempFolder call or
 * reset the caches in between.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "common/path_helpers.h"
#include "support/scratch.h"

namespace stillreel {
namespace {

using test_support::ScopedEnv;
using test_support::ScratchFolder;
namespace fs = std::filesystem;

// AddBackslash adds a forward slash unless one is there. An empty folder becomes "/", the root, so
// callers must catch it first, as WriteScript does. A text without the separator comes back whole
// from both cuts.
TEST(TextHelpersTest, SeparatorsAndCuts) {
  EXPECT_EQ(AddBackslash("/"), "/");
  EXPECT_EQ(AddBackslash("/v"), "/v/");
  EXPECT_EQ(AddBackslash(""), "/");

  EXPECT_EQ(TextAfterLast("/v/clip.final.avi", '.'), "avi");
  EXPECT_EQ(TextAfterLast("/v/clip.avi", '/'), "clip.avi");
  EXPECT_EQ(TextAfterLast("clip", '.'), "clip");
  EXPECT_EQ(TextAfterLast("archive.tar.", '.'), "");
  EXPECT_EQ(TextAfterLast("Clip.AVI", 'a'), "Clip.AVI");  // case-sensitive: no "a" in it

  // The flag chooses the separator to cut at: true takes the last one, false the first.
  EXPECT_EQ(TextBefore("/v/clip.final.avi", '.', true), "/v/clip.final");
  EXPECT_EQ(TextBefore("/v/clip.avi", '/', true), "/v");
  EXPECT_EQ(TextBefore("/v/clip.final.avi", '.', false), "/v/clip");
  EXPECT_EQ(TextBefore(".hidden", '.', true), "");
  EXPECT_EQ(TextBefore("clip", '.', true), "clip");
}

TEST(FileExistsTest, OnlyRegularFilesCount) {
  ScratchFolder scratch;
  const fs::path file = scratch.path() / "clip.avi";
  test_support::WriteWholeFile(file, "x");
  fs::create_symlink(file, scratch.path() / "link.avi");
  EXPECT_TRUE(FileExists(file.string()));
  EXPECT_TRUE(FileExists((scratch.path() / "link.avi").string()));
  EXPECT_FALSE(FileExists(scratch.path().string()));  // a folder
  EXPECT_FALSE(FileExists((scratch.path() / "missing" / "clip.avi").string()));
  // A path that runs through a plain file must give a plain false, just as a missing one does.
  EXPECT_FALSE(FileExists((file / "below-a-file").string()));
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(FileExists("/dev/null"));  // a device
}

// Each test starts with empty caches and its own TMPDIR and XDG_RUNTIME_DIR.
class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetFolderCachesForTesting(); }
  void TearDown() override { ResetFolderCachesForTesting(); }

  // The fallback TempFolder should choose, for user 1000 "stillreel-1000" under TMPDIR. It has no
  // slash at the end, so the tests add the one TempFolder answers with.
  std::string OwnFolderUnderTmp() const {
    return AddBackslash((scratch_.path() / "tmp").string()) + "stillreel-" + std::to_string(geteuid());
  }

  // Members are built in this order, and the ones below take their paths from this one, so it must
  // stay first.
  ScratchFolder scratch_;
  ScopedEnv tmpdir_{"TMPDIR", (scratch_.path() / "tmp").c_str()};
  ScopedEnv runtime_{"XDG_RUNTIME_DIR", nullptr};
  // Mode 01777 is that of a shared /tmp, where others can write too.
  fs::path tmp_ = scratch_.MakeFolder("tmp", 01777);
};

TEST_F(TempFolderTest, UsesPrivateRuntimeFolder) {
  const fs::path runtime = scratch_.MakeFolder("run", 0700);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  EXPECT_EQ(TempFolder(), runtime.string() + "/");
  EXPECT_FALSE(fs::exists(OwnFolderUnderTmp()));
}

TEST_F(TempFolderTest, RuntimeFolderOpenToOthersFallsBackToOwnFolderUnderTmp) {
  const fs::path runtime = scratch_.MakeFolder("run", 0755);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  EXPECT_EQ(TempFolder(), OwnFolderUnderTmp() + "/");
  struct stat info {};
  // Uses lstat so that a link to a folder would not pass for the folder itself.
  ASSERT_EQ(lstat(OwnFolderUnderTmp().c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, 0700u);
}

TEST_F(TempFolderTest, MissingRuntimeFolderFallsBack) {
  setenv("XDG_RUNTIME_DIR", (scratch_.path() / "gone").c_str(), 1);
  EXPECT_EQ(TempFolder(), OwnFolderUnderTmp() + "/");
}

// A folder that already belongs to this user is kept and cut down to 0700, not refused.
TEST_F(TempFolderTest, OwnFolderWithLooseModeIsTightened) {
  scratch_.MakeFolder("tmp/stillreel-" + std::to_string(geteuid()), 0777);
  EXPECT_EQ(TempFolder(), OwnFolderUnderTmp() + "/");
  struct stat info {};
  ASSERT_EQ(lstat(OwnFolderUnderTmp().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);
}

// The link's target is private and this user's own, so the link alone is the reason for the
// refusal.
TEST_F(TempFolderTest, PlantedLinkIsRefused) {
  const fs::path elsewhere = scratch_.MakeFolder("elsewhere", 0700);
  fs::create_directory_symlink(elsewhere, OwnFolderUnderTmp());
  EXPECT_EQ(TempFolder(), "");
}

TEST_F(TempFolderTest, FolderOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
  // Past the skip the user id is 0, so this is the very name TempFolder will try.
  const fs::path planted = scratch_.MakeFolder("tmp/stillreel-0", 0700);
  constexpr uid_t kNobody = 65534;
  ASSERT_EQ(chown(planted.c_str(), kNobody, kNobody), 0);
  EXPECT_EQ(TempFolder(), "");
}

TEST_F(TempFolderTest, PlainFileInTheWayIsRefused) {
  test_support::WriteWholeFile(OwnFolderUnderTmp(), "");
  EXPECT_EQ(TempFolder(), "");
}

TEST_F(TempFolderTest, AnswerIsCachedUntilReset) {
  const fs::path first = scratch_.MakeFolder("run1", 0700);
  const fs::path second = scratch_.MakeFolder("run2", 0700);
  setenv("XDG_RUNTIME_DIR", first.c_str(), 1);
  EXPECT_EQ(TempFolder(), first.string() + "/");
  setenv("XDG_RUNTIME_DIR", second.c_str(), 1);
  // The second folder would be just as acceptable, so only the remembered answer explains the
  // first.
  EXPECT_EQ(TempFolder(), first.string() + "/");
  ResetFolderCachesForTesting();
  EXPECT_EQ(TempFolder(), second.string() + "/");
}

// An empty answer is not remembered: once the link is gone, the next call succeeds without a
// reset.
TEST_F(TempFolderTest, FailedQueryIsAskedAgain) {
  const fs::path elsewhere = scratch_.MakeFolder("elsewhere", 0700);
  fs::create_directory_symlink(elsewhere, OwnFolderUnderTmp());
  EXPECT_EQ(TempFolder(), "");
  fs::remove(OwnFolderUnderTmp());
  EXPECT_EQ(TempFolder(), OwnFolderUnderTmp() + "/");
}

TEST(SystemFolderTest, ModuleFolderBesideTheProgramFolder) {
  ResetFolderCachesForTesting();
  const fs::path program = fs::canonical("/proc/self/exe");
  EXPECT_EQ(ProgramFilePath(), program.string());
  EXPECT_EQ(ProgramFolder(), program.parent_path().string());
  EXPECT_EQ(ProgramBaseName(), program.stem().string());
  // For a program at /opt/x/bin/prog this is /opt/x/lib/stillreel.
  EXPECT_EQ(SystemFolder(), (program.parent_path().parent_path() / "lib" / "stillreel").string());
}

}  // namespace
}  // namespace stillreel
