// "-" as the output: the picture's bytes on standard output and nothing else,
// in a single run and a thumbnail; refused where it cannot work. The built
// program, headless unless said otherwise.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <thread>

#include "picture/picture_mark.h"
#include "startup/single_instance.h"
#include "support/program_copy.h"
#include "support/scratch.h"

namespace stillreel {
namespace {

namespace fs = std::filesystem;
using test_support::ProgramCopy;
using test_support::ProgramRun;
using test_support::ReadWholeFile;

class StandardOutputTest : public ::testing::Test {
 protected:
  StandardOutputTest() {
    program_.InstallRealModule();
    fs::copy_file(fs::path(STILLREEL_VIDEO_FIXTURES) / "h264_25frames.mp4", video_);
  }
  // Runs in the scratch folder, so that a file named "-" would be seen there;
  // redirect (when given) is a shell redirection of standard output.
  ProgramRun RunHere(const std::vector<std::string>& arguments, const std::string& redirect = "") const {
    const std::string script = "cd '" + work_.path().string() + "' && exec \"$@\" " + redirect;
    return program_.Start(arguments, {"/bin/sh", "-c", script, "sh"}).Finish();
  }
  bool DashFileThere() const { return fs::exists(work_.path() / "-") || fs::exists(work_.path() / "-.json"); }

  ProgramCopy program_;
  test_support::ScratchFolder work_;
  fs::path video_ = work_.path() / "clip.mp4";
};

// The bytes on standard output are those the same run writes to a file, and
// the line that names a saved picture's path is not among them.
TEST_F(StandardOutputTest, TheSheetAndTheThumbnailAreTheBytesAFileWouldHold) {
  const struct {
    const char* name;
    std::vector<std::string> toFile, toOutput;
  } cases[] = {
      {"sheet", {"--headless", "/i", "clip.mp4", "/m", "2x2", "/s", "80x60", "/o", "sheet.jpg"},
       {"--headless", "/i", "clip.mp4", "/m", "2x2", "/s", "80x60", "/o", "-"}},
      {"thumbnail", {"--thumbnail", "-s", "300", "clip.mp4", "sheet.jpg"}, {"--thumbnail", "-s", "300", "clip.mp4", "-"}},
  };
  for (const auto& c : cases) {
    const ProgramRun toFile = RunHere(c.toFile);
    ASSERT_EQ(toFile.status, 0) << c.name << ": " << toFile.err;
    const ProgramRun toOutput = RunHere(c.toOutput);
    EXPECT_EQ(toOutput.status, 0) << c.name << ": " << toOutput.err;
    EXPECT_EQ(toOutput.out, ReadWholeFile(work_.path() / "sheet.jpg")) << c.name;
    EXPECT_EQ(toOutput.err.find('\xff'), std::string::npos) << c.name << ": picture bytes on standard error";
    EXPECT_FALSE(DashFileThere()) << c.name;
    fs::remove(work_.path() / "sheet.jpg");
  }
}

// No file to put the record beside: a line says so, and the picture still
// carries its record inside.
TEST_F(StandardOutputTest, ARecordAskedForStaysInsideThePicture) {
  program_.WriteUserSettings("[Setting]\nRecord=1\n");
  const ProgramRun run = RunHere({"--headless", "/i", "clip.mp4", "/m", "2x2", "/s", "80x60", "/o", "-"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "stillreel: clip.mp4: no record is written beside a picture on standard output; the one "
                     "inside the picture is all there is\n");
  const std::optional<PictureMark> mark = ReadPictureMark(run.out);
  ASSERT_TRUE(mark);
  EXPECT_NE(mark->record.find("\"frame_index\""), std::string::npos) << mark->record;
  EXPECT_FALSE(DashFileThere());
}

// Standard output that the shell made the video itself would lose it; a
// closed one would hand the picture to whatever file took its place.
TEST_F(StandardOutputTest, StandardOutputThatCannotTakeThePictureIsRefused) {
  const std::string before = ReadWholeFile(video_);
  const struct {
    const char* redirect;
    std::string message;
  } cases[] = {
      {">> clip.mp4", "The output picture would overwrite the video itself:"},
      {">&-", "Standard output is closed: there is nowhere to write the picture."},
  };
  for (const auto& c : cases) {
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--headless", "/i", "clip.mp4", "/o", "-"},
                                                      {"--thumbnail", "-s", "64", "clip.mp4", "-"}}) {
      const ProgramRun run = RunHere(arguments, c.redirect);
      EXPECT_EQ(run.status, 1) << c.redirect << " " << arguments[0];
      EXPECT_NE(run.err.find(c.message), std::string::npos) << c.redirect << ": " << run.err;
      EXPECT_EQ(ReadWholeFile(video_), before) << c.redirect;
      EXPECT_FALSE(DashFileThere());
    }
  }
}

// A window session has no standard output for a picture: it refuses before
// it takes the lock or makes anything (the box waits until the signal).
TEST_F(StandardOutputTest, AWindowSessionRefusesIt) {
  program_.UseWindowSession();
  const std::string here = "cd '" + work_.path().string() + "' && exec \"$@\"";
  test_support::RunningProgram window = program_.Start({"/i", video_.string(), "/o", "-"}, {"/bin/sh", "-c", here, "sh"});
  std::this_thread::sleep_for(std::chrono::seconds(2));
  window.Signal(SIGTERM);
  const ProgramRun run = window.Finish();
  EXPECT_EQ(run.status, 128 + SIGTERM);
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(DashFileThere());
  EXPECT_FALSE(fs::exists(InstanceLockPath(program_.runtimeFolder().string() + "/",
                                            fs::canonical(program_.program()).string())));
}

}  // namespace
}  // namespace stillreel
