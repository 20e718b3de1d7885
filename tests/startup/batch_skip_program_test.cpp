// --skip-existing leaves a video only when the picture there is a whole one of
// ours, its record is there when records are asked for, and the video is the
// one it was made of. The built program, headless.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "support/program_copy.h"
#include "support/scratch.h"

namespace stillreel {
namespace {

namespace fs = std::filesystem;
using test_support::ProgramCopy;
using test_support::ProgramRun;
using test_support::ReadWholeFile;
using test_support::WriteWholeFile;

std::string Clip(const std::string& name) { return std::string(STILLREEL_VIDEO_FIXTURES) + "/" + name; }

bool Mentions(const ProgramRun& run, const std::string& text) { return run.err.find(text) != std::string::npos; }

// Sets the file's modification time, leaving its access time.
void SetModified(const fs::path& path, time_t seconds) {
  const struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class BatchSkipTest : public ::testing::Test {
 protected:
  BatchSkipTest() {
    fs::create_directories(library_);
    fs::copy_file(Clip("h264_25frames.mp4"), video_);
    SetModified(video_, 1700000000);
  }
  ProgramRun Batch(std::vector<std::string> options) const {
    options.insert(options.begin(), "--batch");
    options.push_back(library_.string());
    return program_.Run(options);
  }

  ProgramCopy program_;
  test_support::ScratchFolder work_;
  fs::path library_ = work_.path() / "library";
  fs::path video_ = library_ / "clip.mp4";
  fs::path picture_ = library_ / "clip.jpg";
  fs::path record_ = library_ / "clip.jpg.json";
};

// After a run with records, what happened since decides whether the next run
// with --skip-existing --json leaves the video or makes it again.
TEST_F(BatchSkipTest, OnlyAWholePictureOfOursWithItsRecordOfTheSameVideoIsLeft) {
  const struct {
    const char* name;
    std::function<void(const fs::path& video, const fs::path& record)> change;
    bool skipped;
  } cases[] = {
      {"nothing changed", [](const fs::path&, const fs::path&) {}, true},
      {"record removed", [](const fs::path&, const fs::path& record) { fs::remove(record); }, false},
      {"video touched", [](const fs::path& video, const fs::path&) { SetModified(video, 1700000001); }, false},
      {"video grew, same time",
       [](const fs::path& video, const fs::path&) {
         WriteWholeFile(video, ReadWholeFile(video) + std::string(16, '\0'));
         SetModified(video, 1700000000);
       },
       false},
  };
  for (const auto& c : cases) {
    fs::copy_file(Clip("h264_25frames.mp4"), video_, fs::copy_options::overwrite_existing);
    SetModified(video_, 1700000000);
    ASSERT_EQ(Batch({"--json", "--grid", "2x2"}).status, 0) << c.name;
    const fs::file_time_type made = fs::last_write_time(picture_);
    c.change(video_, record_);
    const ProgramRun run = Batch({"--json", "--skip-existing", "--grid", "2x2"});
    EXPECT_EQ(run.status, 0) << c.name << run.err;
    EXPECT_TRUE(Mentions(run, c.skipped ? "0 saved, 1 skipped" : "1 saved, 0 skipped")) << c.name << run.err;
    EXPECT_EQ(fs::last_write_time(picture_) == made, c.skipped) << c.name;
    EXPECT_TRUE(fs::exists(record_)) << c.name << ": the record is made again with its picture";
  }
}

// A file that is not a whole picture of ours is never taken for one: it is
// not skipped, and is replaced only when asked (--overwrite).
TEST_F(BatchSkipTest, AnEmptyCutShortOrForeignPictureIsNotTakenAsMade) {
  ASSERT_EQ(Batch({"--grid", "2x2"}).status, 0);
  const std::string whole = ReadWholeFile(picture_);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"cut short", whole.substr(0, whole.size() / 2)},
      {"its end cut off", whole.substr(0, whole.size() - 2)},
      {"not a picture", "kept"},
  };
  for (const auto& c : cases) {
    WriteWholeFile(picture_, c.bytes);
    ProgramRun run = Batch({"--skip-existing", "--grid", "2x2"});
    EXPECT_EQ(run.status, 1) << c.name << run.err;
    EXPECT_TRUE(Mentions(run, "0 saved, 0 skipped, 1 failed")) << c.name << run.err;
    EXPECT_EQ(ReadWholeFile(picture_), c.bytes) << c.name;
    run = Batch({"--skip-existing", "--overwrite", "--grid", "2x2"});
    EXPECT_EQ(run.status, 0) << c.name << run.err;
    EXPECT_TRUE(Mentions(run, "1 saved, 0 skipped")) << c.name << run.err;
  }
  // A picture made without a record names no video: ours and whole, it is left.
  const ProgramRun run = Batch({"--skip-existing", "--grid", "2x2"});
  EXPECT_TRUE(Mentions(run, "0 saved, 1 skipped")) << run.err;
}

}  // namespace
}  // namespace stillreel
