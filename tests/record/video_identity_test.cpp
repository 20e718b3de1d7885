// The video's size, modification time and absolute path as a record keeps them.
#include "record/video_identity.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "record/sheet_record.h"

namespace stillreel {
namespace {

// Checks the parts of a video's identity, its size and modification time, along with the absolute
// path recorded beside them. An identity can be read from the file itself or from a record's JSON
// text, and both must give the same form to be comparable. Where no identity can be had, the
// result is empty rather than partly filled.
TEST(VideoIdentity, ModificationTimesAreUtcWithEveryNanosecond) {
  const struct {
    time_t seconds;
    long nanoseconds;
    const char* text;
  } cases[] = {
      {0, 0, "1970-01-01T00:00:00.000000000Z"},
      {1798220401, 123456789, "2026-12-25T17:40:01.123456789Z"},
      {951782400, 1, "2000-02-29T00:00:00.000000001Z"},  // a leap day
      {-1, 999999999, "1969-12-31T23:59:59.999999999Z"},  // before the epoch
  };
  // Nanoseconds count forward from the second even before the epoch, so -1 s plus 999999999 ns is
  // one nanosecond before 1970.
  for (const auto& c : cases) EXPECT_EQ(ModifiedTimeText({c.seconds, c.nanoseconds}), c.text) << c.seconds;
}

TEST(VideoIdentity, AWrittenRecordGivesBackTheVideoItWasMadeOf) {
  SheetRecord record;
  record.videoPath = "clip.mkv";
  // This is 2^53 + 1, which a double cannot hold, so the size survives just when it is written and
  // read as an integer.
  record.videoBytes = 9007199254740993;
  record.videoModified = "2026-12-25T17:40:01.123456789Z";
  record.cells = {RecordedCell{0, 0, 0}};
  EXPECT_EQ(RecordedVideoIdentity(SheetRecordJson(record)),
            (VideoIdentity{9007199254740993, "2026-12-25T17:40:01.123456789Z"}));
  // A record from before the time was kept, and texts that are no record.
  record.videoModified.clear();
  for (const std::string& text : {SheetRecordJson(record), std::string(), std::string("{\"video\": 3}"),
                                  std::string("{\"video\": {\"size_bytes\": \"1\", \"modified\": \"x\"}}"),
                                  SheetRecordJson(SheetRecord{}).substr(0, 40)})
    EXPECT_FALSE(RecordedVideoIdentity(text)) << text;
}

TEST(VideoIdentity, AFilesIdentityFollowsItsSizeAndTime) {
  // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
  // pointer to a literal.
  char folder[] = "/tmp/video-identity-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/v.mp4";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("12345", file);
  std::fclose(file);
  // The first entry is the access time, left as it is; the second sets the modification time, with
  // 5 ns to show that small fractions are kept.
  const struct timespec times[2] = {{0, UTIME_OMIT}, {1798220401, 5}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  EXPECT_EQ(IdentityOfVideoFile(path), (VideoIdentity{5, "2026-12-25T17:40:01.000000005Z"}));
  EXPECT_FALSE(IdentityOfVideoFile(std::string(folder) + "/missing.mp4"));
  std::remove(path.c_str());
  rmdir(folder);
}

TEST(VideoIdentity, RelativePathsAreJoinedToTheWorkingFolder) {
  char before[PATH_MAX];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  // The working folder belongs to the whole process, so it is put back at the end for the tests
  // that follow.
  ASSERT_EQ(chdir("/tmp"), 0);
  const struct {
    const char* path;
    const char* absolute;
  } cases[] = {
      {"clip.mkv", "/tmp/clip.mkv"},
      {"./a//b/./c \xff.mkv", "/tmp/a/b/c \xff.mkv"},
      {"../v/clip.mkv", "/tmp/../v/clip.mkv"},  // ".." stays: the kernel follows it as the run did
      {"/media/card//STREAM/./00000.MTS", "/media/card/STREAM/00000.MTS"},
      {"/", "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(AbsoluteVideoPath(c.path), c.absolute) << c.path;
  ASSERT_EQ(chdir(before), 0);
}

}  // namespace
}  // namespace stillreel
