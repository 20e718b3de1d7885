// The picture format of the built program's runs: the settings' Format for
// every run, --format in a batch; the bytes follow the format, a path the
// program derives takes its extension, and a path named with /o keeps its
// own. Headless single runs and batches.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <QImage>

#include "support/program_copy.h"
#include "support/scratch.h"

namespace stillreel {
namespace {

namespace fs = std::filesystem;
using test_support::ProgramCopy;
using test_support::ProgramRun;
using test_support::ReadWholeFile;

std::string Clip(const std::string& name) { return std::string(STILLREEL_VIDEO_FIXTURES) + "/" + name; }

// "jpeg", "png", "webp" by the file's first bytes; "" for anything else.
std::string FormatOf(const fs::path& path) {
  const std::string bytes = ReadWholeFile(path);
  if (bytes.rfind("\xFF\xD8\xFF", 0) == 0) return "jpeg";
  if (bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0) return "png";
  if (bytes.rfind("RIFF", 0) == 0 && bytes.substr(8, 4) == "WEBP") return "webp";
  return "";
}

class PictureFormatProgramTest : public ::testing::Test {
 protected:
  PictureFormatProgramTest() {
    program_.InstallRealModule();
    fs::copy_file(Clip("h264_25frames.mp4"), video_);
  }

  ProgramRun Single(const std::vector<std::string>& more = {}) const {
    std::vector<std::string> arguments = {"--headless", "/i", video_.string(), "/m", "2x1", "/s", "32x24"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return program_.Run(arguments);
  }
  ProgramRun Batch(const std::vector<std::string>& options) const {
    std::vector<std::string> arguments = {"--batch", "--grid", "2x1", "--size", "32x24"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(video_.string());
    return program_.Run(arguments);
  }

  ProgramCopy program_;
  test_support::ScratchFolder work_;
  fs::path video_ = work_.path() / "clip.mp4";
};

TEST_F(PictureFormatProgramTest, SingleRunsWriteTheSettingsFormatWhateverTheNamedPathSays) {
  const struct {
    const char* settings;
    const char* named;     // /o, or nullptr: the derived path
    const char* expected;  // the path written, below the work folder
    const char* format;
  } cases[] = {
      {"", "named.png", "named.png", "jpeg"},
      {"", nullptr, "clip.jpg", "jpeg"},
      {"Format=png\n", "named.jpg", "named.jpg", "png"},
      {"Format=png\n", nullptr, "clip.png", "png"},
      {"Format=webp\n", nullptr, "clip.webp", "webp"},
  };
  QSize sheetSize;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.settings) + (c.named ? c.named : "derived"));
    program_.WriteSettings(std::string("[Setting]\n") + c.settings);
    std::vector<std::string> named;
    if (c.named) named = {"/o", (work_.path() / c.named).string()};
    const ProgramRun run = Single(named);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FormatOf(work_.path() / c.expected), c.format);
    // Qt reads each back, as the same sheet.
    const QSize size = QImage(QString::fromStdString((work_.path() / c.expected).string())).size();
    EXPECT_FALSE(size.isEmpty());
    if (sheetSize.isEmpty()) sheetSize = size;
    EXPECT_EQ(size, sheetSize);
    fs::remove(work_.path() / c.expected);
  }
}

// Our own WebP at the derived path is replaced; another program's is not.
TEST_F(PictureFormatProgramTest, ABatchWritesItsFormatUnderItsExtensionAndKnowsItsOwnWebp) {
  program_.WriteSettings("[Setting]\nFormat=png\n");
  ProgramRun run = Batch({});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(FormatOf(work_.path() / "clip.png"), "png");

  const fs::path webp = work_.path() / "clip.webp";
  for (int time = 0; time < 2; ++time) {
    run = Batch({"--format", "webp"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FormatOf(webp), "webp");
  }
  const std::string ours = ReadWholeFile(webp);
  ASSERT_TRUE(QImage(64, 32, QImage::Format_RGB32).save(QString::fromStdString(webp.string()), "WEBP"));
  const std::string theirs = ReadWholeFile(webp);
  run = Batch({"--format=webp"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find(webp.string()), std::string::npos) << run.err;
  EXPECT_EQ(ReadWholeFile(webp), theirs);
  EXPECT_NE(ours, theirs);
}

TEST_F(PictureFormatProgramTest, ABadFormatIsRefusedNamingTheValueAndTheNames) {
  const ProgramRun run = Batch({"--format", "tiff"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err.rfind("stillreel --batch: bad value for --format: tiff (expected jpeg, png or webp)\n", 0), 0u)
      << run.err;
  EXPECT_EQ(std::distance(fs::directory_iterator(work_.path()), fs::directory_iterator()), 1) << "only the video";
}

}  // namespace
}  // namespace stillreel
