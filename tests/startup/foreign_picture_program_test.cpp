// A file at a picture path the program chose itself (no /o; a batch's
// picture path) that it did not make is never replaced unasked; its own
// marked pictures, and any path named with /o, are. The built program,
// headless, single runs and batches alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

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

enum class Before { Missing, Ours, NotOurs, PreMarkJpeg };

// A JPEG as versions before the mark wrote it, and as a camera does: a whole
// picture with no mark in it (a 1x1 baseline JPEG).
std::string UnmarkedJpeg() {
  static const unsigned char bytes[] = {
      0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01,
      0x00, 0x00, 0xFF, 0xDB, 0x00, 0x43, 0x00, 0x08, 0x06, 0x06, 0x07, 0x06, 0x05, 0x08, 0x07, 0x07, 0x07, 0x09,
      0x09, 0x08, 0x0A, 0x0C, 0x14, 0x0D, 0x0C, 0x0B, 0x0B, 0x0C, 0x19, 0x12, 0x13, 0x0F, 0x14, 0x1D, 0x1A, 0x1F,
      0x1E, 0x1D, 0x1A, 0x1C, 0x1C, 0x20, 0x24, 0x2E, 0x27, 0x20, 0x22, 0x2C, 0x23, 0x1C, 0x1C, 0x28, 0x37, 0x29,
      0x2C, 0x30, 0x31, 0x34, 0x34, 0x34, 0x1F, 0x27, 0x39, 0x3D, 0x38, 0x32, 0x3C, 0x2E, 0x33, 0x34, 0x32, 0xFF,
      0xC0, 0x00, 0x0B, 0x08, 0x00, 0x01, 0x00, 0x01, 0x01, 0x01, 0x11, 0x00, 0xFF, 0xC4, 0x00, 0x14, 0x00, 0x01,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09,
      0xFF, 0xC4, 0x00, 0x14, 0x10, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00, 0x2A, 0x9F, 0xFF, 0xD9};
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

struct Case {
  const char* name;
  bool named;  // the picture path given with /o (in a batch: --overwrite)
  Before before;
  bool replaced;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"DerivedMissing", false, Before::Missing, true},
    {"DerivedOurs", false, Before::Ours, true},
    {"DerivedNotOurs", false, Before::NotOurs, false},
    {"DerivedPreMarkJpeg", false, Before::PreMarkJpeg, false},
    {"NamedMissing", true, Before::Missing, true},
    {"NamedOurs", true, Before::Ours, true},
    {"NamedNotOurs", true, Before::NotOurs, true},
    {"NamedPreMarkJpeg", true, Before::PreMarkJpeg, true},
};

class ForeignPictureTest : public ::testing::TestWithParam<Case> {
 protected:
  ForeignPictureTest() {
    program_.InstallRealModule();
    fs::copy_file(Clip("h264_25frames.mp4"), video_);
  }
  ProgramRun Single(bool named, const std::string& size = "32x24") const {
    std::vector<std::string> arguments = {"--headless", "/i", video_.string(), "/m", "1x1", "/s", size};
    if (named) arguments.insert(arguments.end(), {"/o", picture_.string()});
    arguments.push_back("/x");
    return program_.Start(arguments).Finish();
  }
  ProgramRun Batch(bool overwrite) const {
    std::vector<std::string> arguments = {"--batch", "--grid", "1x1", "--size", "32x24"};
    if (overwrite) arguments.push_back("--overwrite");
    arguments.push_back(video_.string());
    return program_.Start(arguments).Finish();
  }
  // The file found at the picture path before the run; "" when none.
  std::string Prepare(Before before) const {
    switch (before) {
      case Before::Missing: return "";
      case Before::Ours: {
        const ProgramRun made = Single(true, "48x36");  // another size, so a replacement shows
        EXPECT_EQ(made.status, 0) << made.err;
        return ReadWholeFile(picture_);
      }
      case Before::NotOurs: WriteWholeFile(picture_, "a holiday photo"); break;
      case Before::PreMarkJpeg: WriteWholeFile(picture_, UnmarkedJpeg()); break;
    }
    return ReadWholeFile(picture_);
  }
  void Check(const ProgramRun& run, const Case& c, const std::string& before, const std::string& howToReplace) const {
    if (c.replaced) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_TRUE(fs::exists(picture_));
      if (!before.empty()) {
        EXPECT_NE(ReadWholeFile(picture_), before) << "a fresh picture";
      }
      return;
    }
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(ReadWholeFile(picture_), before) << "the file is untouched";
    EXPECT_NE(run.err.find(picture_.string()), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(howToReplace), std::string::npos) << run.err;
  }

  ProgramCopy program_;
  test_support::ScratchFolder work_;
  fs::path video_ = work_.path() / "holiday.mkv.mp4";
  fs::path picture_ = work_.path() / "holiday.mkv.jpg";
};

TEST_P(ForeignPictureTest, SingleRun) {
  const std::string before = Prepare(GetParam().before);
  Check(Single(GetParam().named), GetParam(), before, "/o");
}

TEST_P(ForeignPictureTest, Batch) {
  const std::string before = Prepare(GetParam().before);
  Check(Batch(GetParam().named), GetParam(), before, "--overwrite");
}

INSTANTIATE_TEST_SUITE_P(DerivedOrNamed, ForeignPictureTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The record beside a picture follows the picture's rule: another program's
// file at its path is left, unless the picture's path was named (/o,
// --overwrite); a record of ours is replaced.
TEST(ForeignRecordTest, AFileAtTheRecordsPathIsLeftUnlessOursOrNamed) {
  ProgramCopy program;
  program.InstallRealModule();
  program.WriteUserSettings("[Setting]\nRecord=1\n");
  test_support::ScratchFolder work;
  const fs::path video = work.path() / "clip.mp4", picture = work.path() / "clip.jpg";
  const fs::path record = work.path() / "clip.jpg.json";
  fs::copy_file(Clip("h264_25frames.mp4"), video);
  const std::vector<std::string> single = {"--headless", "/i", video.string(), "/m", "1x1", "/s", "32x24", "/x"};
  std::vector<std::string> named = single;
  named.insert(named.end() - 1, {"/o", picture.string()});
  const std::vector<std::string> batch = {"--batch", "--json", "--grid", "1x1", "--size", "32x24", video.string()};
  std::vector<std::string> overwrite = batch;
  overwrite.insert(overwrite.begin() + 1, "--overwrite");
  const std::string foreign = "{\"tags\": [\"holiday\"]}\n";
  const struct {
    const char* name;
    const std::vector<std::string>& arguments;
    bool ours;  // the file there is a record an earlier run made
    bool replaced;
  } cases[] = {
      {"single run", single, false, false},
      {"single run, /o", named, false, true},
      {"batch", batch, false, false},
      {"batch --overwrite", overwrite, false, true},
      {"single run over its own record", single, true, true},
      {"batch over its own record", batch, true, true},
  };
  for (const auto& c : cases) {
    fs::remove(picture);
    if (c.ours) {
      const ProgramRun made = program.Start(named).Finish();
      ASSERT_EQ(made.status, 0) << c.name << ": " << made.err;
      fs::remove(picture);
    } else {
      WriteWholeFile(record, foreign);
    }
    const std::string before = ReadWholeFile(record);
    const ProgramRun run = program.Start(c.arguments).Finish();
    if (c.replaced) {
      EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
      EXPECT_TRUE(fs::exists(picture)) << c.name;
      EXPECT_NE(ReadWholeFile(record).find("\"stillreel-sheet-record\""), std::string::npos) << c.name;
      continue;
    }
    EXPECT_EQ(run.status, 1) << c.name << ": " << run.err;
    EXPECT_EQ(ReadWholeFile(record), before) << c.name << ": the file is untouched";
    EXPECT_FALSE(fs::exists(picture)) << c.name << ": no picture without its record";
    EXPECT_NE(run.err.find(record.string()), std::string::npos) << c.name << ": " << run.err;
  }
}

}  // namespace
}  // namespace stillreel
