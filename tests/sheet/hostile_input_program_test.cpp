// Files that are not what their names say, end to end on the built program in
// a private copy: a list or playlist named ".mp4" makes no picture, whatever
// it names, and one naming a FIFO does not make the program wait for a writer.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/program_copy.h"
#include "support/scratch.h"

namespace stillreel {
namespace {

namespace fs = std::filesystem;
using test_support::ProgramCopy;
using test_support::ProgramRun;
using test_support::ScratchFolder;
using test_support::WriteWholeFile;

constexpr int kPromptSeconds = 30;  // far more than a refused file takes; a wait for a writer never ends

std::string Clip(const std::string& name) { return std::string(STILLREEL_VIDEO_FIXTURES) + "/" + name; }

class HostileInputProgramTest : public ::testing::Test {
 protected:
  HostileInputProgramTest() { program_.InstallRealModule(); }

  // Runs a 3x3 job on video.mp4 holding the text, beside a copy of the clip.
  ProgramRun Job(const std::string& text, const std::string& clip) {
    if (!clip.empty()) fs::copy_file(Clip(clip), work_.path() / clip);
    WriteWholeFile(Input(), text);
    return program_.Run({"/i", Input().string(), "/m", "3x3"}, kPromptSeconds);
  }
  fs::path Input() const { return work_.path() / "video.mp4"; }
  fs::path Output() const { return work_.path() / "video.jpg"; }

  ProgramCopy program_;
  ScratchFolder work_;
};

TEST_F(HostileInputProgramTest, ListsNamingAValidVideoGiveNoSheet) {
  struct Case {
    const char* name;
    const char* clip;
    const char* text;
  } const cases[] = {
      {"ffconcat list", "h264_bframes.mp4", "ffconcat version 1.0\nfile h264_bframes.mp4\n"},
      {"HLS playlist", "mpeg2.ts",
       "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n#EXTINF:6.0,\nmpeg2.ts\n#EXT-X-ENDLIST\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun run = Job(c.text, c.clip);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_FALSE(fs::exists(Output()));
    fs::remove(work_.path() / c.clip);
  }
}

TEST_F(HostileInputProgramTest, ListNamingAFifoEndsPromptly) {
  ASSERT_EQ(mkfifo((work_.path() / "pipe").c_str(), 0600), 0);
  const ProgramRun run = Job("ffconcat version 1.0\nfile pipe\n", "");
  EXPECT_FALSE(run.timedOut) << "the program waited for a writer of the FIFO";
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_FALSE(fs::exists(Output()));
}

// A module built for another layout of the video table once crashed the
// program on the first step past the version check.
TEST(StaleModuleProgramTest, AModuleOfAnotherTableIsRefusedWithItsPath) {
  for (const char* module : {STILLREEL_STALE_TABLE_MODULE, STILLREEL_SHORT_TABLE_MODULE}) {
    SCOPED_TRACE(module);
    ProgramCopy program;
    program.InstallModuleFrom(module);
    ScratchFolder work;
    fs::copy_file(Clip("h264_bframes.mp4"), work.path() / "clip.mp4");
    const ProgramRun run = program.Run({"/i", (work.path() / "clip.mp4").string(), "/m", "3x3", "/x"}, kPromptSeconds);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("Unable to open file:"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("The frame-server module "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("libstillreel-frameserver.so serves "), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(work.path() / "clip.jpg"));
  }
}

}  // namespace
}  // namespace stillreel
