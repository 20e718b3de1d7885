// The preferences' settings file: which file is written, what its text
// becomes, and the replace.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <tuple>

#include "startup/settings.h"
#include "startup/settings_writer.h"
#include "support/scratch.h"

namespace stillreel {
namespace {

namespace fs = std::filesystem;
using test_support::ReadWholeFile;
using test_support::ScopedEnv;
using test_support::ScratchFolder;
using test_support::WriteWholeFile;

// Follows the settings from a JobSettings to the file and back: SettingsTextWith merges the values
// into the old text, LoadSettingsFrom has to read them out again, SettingsFileToWrite picks the
// path and WriteSettingsFile replaces the file there. The values built here are the common input
// and kAllKeys is their text, so the two have to change together. Position, Quality and the grid
// differ from what the reader gives for a missing key, so losing one would show.
JobSettings Chosen() {
  JobSettings job;
  job.Position = 12;
  job.ScreenSize = "320x180";
  job.Thumbnails = "3x2";
  job.Quality = 70;
  job.Format = ".webp";
  job.AVSInput = 1;
  job.Record = 1;
  job.PictureFolder = "/home/u/Pictures/Stills";
  job.SkipBlank = 1;
  job.PickShots = 1;
  return job;
}

// The order is the one in which new keys are added. Format loses its dot, .webp to webp, and
// PickShots 1 becomes the word shots, because the reader takes names there.
constexpr const char* kAllKeys =
    "Position=12\nScreenSize=320x180\nThumbnails=3x2\nQuality=70\nFormat=webp\nAVSInput=1\nRecord=1\n"
    "PictureFolder=/home/u/Pictures/Stills\nSkipBlank=1\nPick=shots\n";

// In the second case the missing keys go straight after the section line, while Quality and
// Thumbnails change where they stand; Quality=1 under [Other] stays. In the third, x=1 has no line
// end and gets one, or the new section's name would run on from it.
TEST(SettingsTextWith, SetsEveryKeyAndKeepsTheRestOfTheFile) {
  const struct {
    const char* what;
    std::string before, after;
  } cases[] = {
      {"no file", "", std::string("[Setting]\n") + kAllKeys},
      {"keys replaced where they stand, in any case; the rest kept",
       "; my defaults\r\n[Other]\nQuality=1\n[setting]\n quality = 90 \nThumbnails=4x4\nColour=red\n",
       "; my defaults\n[Other]\nQuality=1\n[setting]\nPosition=12\nScreenSize=320x180\nFormat=webp\nAVSInput=1\n"
       "Record=1\n"
       "PictureFolder=/home/u/Pictures/Stills\nSkipBlank=1\nPick=shots\nQuality=70\nThumbnails=3x2\nColour=red\n"},
      {"no section of ours", "[Other]\nx=1", std::string("[Other]\nx=1\n[Setting]\n") + kAllKeys},
  };
  for (const auto& c : cases) EXPECT_EQ(SettingsTextWith(c.before, Chosen()), c.after) << c.what;
}

// Values the reader would trim or unquote are quoted, so they read back as written.
TEST(SettingsTextWith, WhatIsWrittenReadsBackTheSame) {
  ScratchFolder scratch;
  const fs::path file = scratch.path() / "stillreel.ini";
  JobSettings job = Chosen();
  // The reader drops outer blanks and a matching pair of quotes, so "/v/quoted" written bare would
  // come back without its quotes.
  for (const char* folder : {" /v/lead", "/v/trail ", "\"/v/quoted\"", "'/v/q'", "/v/a=b; c", ""}) {
    SCOPED_TRACE(folder);
    job.PictureFolder = folder;
    job.ScreenSize = "";
    WriteWholeFile(file, SettingsTextWith("", job));
    JobSettings read;
    LoadSettingsFrom(file.string(), read);
    EXPECT_EQ(read.PictureFolder, folder);
    EXPECT_EQ(std::tie(read.Position, read.ScreenSize, read.Thumbnails, read.Quality, read.Format, read.AVSInput,
                       read.Record, read.SkipBlank, read.PickShots),
              std::tie(job.Position, job.ScreenSize, job.Thumbnails, job.Quality, job.Format, job.AVSInput,
                       job.Record, job.SkipBlank, job.PickShots));
  }
}

// Beside the program (a portable copy) or the user's own file when in force;
// otherwise the user's own file, never the installed defaults.
TEST(SettingsFileToWrite, ThePortableOrTheUsersFileNeverTheInstalledDefaults) {
  ScratchFolder scratch;
  const fs::path bin = scratch.path() / "prefix" / "bin";
  fs::create_directories(bin);
  const fs::path config = scratch.path() / "config";
  const fs::path beside = bin / "stillreel.ini", user = config / "stillreel" / "stillreel.ini";
  const fs::path installed = scratch.path() / "prefix" / "share" / "stillreel" / "stillreel.ini";
  ScopedEnv configHome("XDG_CONFIG_HOME", config.c_str());
  // Asks anew at each call, while the steps below add files in rising order of precedence:
  // installed, user, beside.
  const auto target = [&] { return SettingsFileToWrite(bin.string(), "stillreel"); };
  EXPECT_EQ(target(), user.string()) << "no file at all";
  fs::create_directories(installed.parent_path());
  WriteWholeFile(installed, "[Setting]\nThumbnails=4x4\n");
  EXPECT_EQ(target(), user.string()) << "the installed defaults in force";
  fs::create_directories(user.parent_path());
  WriteWholeFile(user, "[Setting]\n");
  EXPECT_EQ(target(), user.string()) << "the user's file in force";
  WriteWholeFile(beside, "[Setting]\n");
  EXPECT_EQ(target(), beside.string()) << "a portable copy";
  // The file beside the program would still win, so it has to go before the last check. The
  // installed file stays, and even then is not chosen.
  fs::remove(beside);
  ScopedEnv noConfig("XDG_CONFIG_HOME", nullptr);
  // HOME has to go as well, since the user's folder falls back to ~/.config.
  ScopedEnv noHome("HOME", nullptr);
  EXPECT_EQ(target(), "") << "no configuration folder";
}

// The first save makes the folder and the file from the values in force (the
// installed defaults' included); the file is replaced, never written in place,
// and a link to it stays a link.
TEST(WriteSettingsFile, MakesTheFolderAndReplacesTheFileThroughALink) {
  ScratchFolder scratch;
  const fs::path file = scratch.path() / "config" / "stillreel" / "stillreel.ini";
  EXPECT_EQ(WriteSettingsFile(file.string(), Chosen()), "");
  EXPECT_EQ(ReadWholeFile(file), std::string("[Setting]\n") + kAllKeys);
  struct stat folder {};
  ASSERT_EQ(stat(file.parent_path().c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);

  const fs::path dotfiles = scratch.MakeFolder("dotfiles") / "stillreel.ini";
  fs::rename(file, dotfiles);
  fs::create_symlink(dotfiles, file);
  struct stat before {};
  ASSERT_EQ(stat(dotfiles.c_str(), &before), 0);
  JobSettings changed = Chosen();
  changed.Quality = 95;
  EXPECT_EQ(WriteSettingsFile(file.string(), changed), "");
  // is_symlink looks at the link itself; a rename onto this path instead of its target would have
  // left a plain file.
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_NE(ReadWholeFile(dotfiles).find("Quality=95\n"), std::string::npos);
  struct stat after {};
  ASSERT_EQ(stat(dotfiles.c_str(), &after), 0);
  // A new file made while the old one still exists cannot share its inode number, so a different
  // number shows the replace.
  EXPECT_NE(before.st_ino, after.st_ino) << "replaced, not written in place";
  EXPECT_EQ(std::distance(fs::directory_iterator(dotfiles.parent_path()), fs::directory_iterator()), 1)
      << "no temporary file left";

  // An empty result means success, so a message is wanted here: for the empty path that
  // SettingsFileToWrite gives without a configuration folder, and for a folder that cannot be made
  // under /proc.
  EXPECT_NE(WriteSettingsFile("", Chosen()), "");
  EXPECT_NE(WriteSettingsFile("/proc/stillreel/stillreel.ini", Chosen()), "");
}

}  // namespace
}  // namespace stillreel
