// The one replace of a picture or record: whose entries in a sticky folder it
// leaves alone, which entries it never replaces, and a folder that goes while
// the bytes are written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "picture/replace_file.h"
#include "support/scratch.h"

namespace stillreel {
namespace {

namespace fs = std::filesystem;
using test_support::ReadWholeFile;
using test_support::ScratchFolder;
using test_support::WriteWholeFile;

constexpr uid_t kOtherUser = 65534;

TEST(ReplaceFileTest, AnotherUsersEntryInAStickyFolderStaysWhoeverOwnsTheFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "needs to give files to other users";
  struct Case {
    const char* name;
    uid_t folderOwner, entryOwner;
    bool replaced;
  };
  // The tests run as root here, so geteuid() stands for our own user, and two further user ids
  // play the others. What decides is who owns the entry, not who owns the folder.
  const Case cases[] = {
      {"our own folder, as root owns /tmp", geteuid(), kOtherUser, false},
      {"a third user's folder", kOtherUser - 1, kOtherUser, false},
      {"our own entry in another's folder", kOtherUser, geteuid(), true},
  };
  ScratchFolder scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The distance from the start of the array is the case's index, so the folders are named 0, 1
    // and 2.
    const fs::path folder = scratch.path() / std::to_string(&c - cases);
    fs::create_directory(folder);
    // Writable for all with the sticky bit, like /tmp. The kernel would still let root replace
    // another user's entry, so the refusal has to come from ReplaceFileContents itself.
    ASSERT_EQ(chmod(folder.c_str(), 01777), 0);
    ASSERT_EQ(chown(folder.c_str(), c.folderOwner, c.folderOwner), 0);
    const fs::path entry = folder / "x.jpg";
    WriteWholeFile(entry, "theirs");
    ASSERT_EQ(chown(entry.c_str(), c.entryOwner, c.entryOwner), 0);
    // Holds a message on failure and is empty on success, which is why the check below negates it.
    const auto failure = ReplaceFileContents(entry.string(), "ours");
    EXPECT_EQ(!failure, c.replaced) << failure.value_or("");
    EXPECT_EQ(ReadWholeFile(entry), c.replaced ? "ours" : "theirs");
  }
}

TEST(ReplaceFileTest, WhatIsNoPlainFileIsNeverReplaced) {
  ScratchFolder scratch;
  const fs::path fifo = scratch.path() / "fifo.jpg", folder = scratch.path() / "folder.jpg";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(folder);
  for (const fs::path& entry : {fifo, folder}) {
    SCOPED_TRACE(entry);
    // A true result means a failure was reported.
    EXPECT_TRUE(ReplaceFileContents(entry.string(), "picture"));
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_directory(folder));
}

// Another run removed the folder as empty while this save's file was still unnamed in it.
TEST(ReplaceFileTest, AFolderThatVanishesMidSaveIsMadeAgain) {
  ScratchFolder scratch;
  const fs::path folder = scratch.path() / "out" / "d";
  fs::create_directories(folder);
  const fs::path picture = folder / "clip.jpg";
  const auto failure = ReplaceFileContents(picture.string(), "picture", [&] {
    std::error_code error;
    // fs::remove deletes a folder only when it is empty, so its success also shows that the save
    // had no named file there yet.
    fs::remove(folder, error);
    fs::remove(folder.parent_path(), error);
    ASSERT_FALSE(fs::exists(folder.parent_path())) << "the folder was not empty: " << error.message();
  });
  EXPECT_FALSE(failure) << failure.value_or("");
  EXPECT_EQ(ReadWholeFile(picture), "picture");
  // The picture is the only entry, so nothing temporary stays behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace stillreel
