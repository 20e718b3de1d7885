// The whole job, end to end: the built program, run headless in a private
// copy, on the generated clips. Every clip frame carries its index as a block
// code in its top rows (tools/make_fixtures.sh), which survives the fitting
// and the JPEG well enough to be read back from the saved picture.
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "support/frame_code.h"
#include "support/program_copy.h"
#include "support/scratch.h"

namespace stillreel {
namespace {

namespace fs = std::filesystem;
using test_support::ProgramCopy;
using test_support::ProgramRun;


std::string Clip(const std::string& name) { return std::string(STILLREEL_VIDEO_FIXTURES) + "/" + name; }

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool IsJpeg(const fs::path& path) { return Bytes(path).rfind("\xFF\xD8\xFF", 0) == 0; }

QImage Load(const fs::path& path) {
  QImageReader reader(QString::fromStdString(path.string()));
  reader.setDecideFormatFromContent(true);
  return reader.read();
}

class GrabJobProgramTest : public ::testing::Test {
 protected:
  GrabJobProgramTest() { program_.InstallRealModule(); }

  // Runs the job on a copy of the clip in the test's own folder.
  ProgramRun Job(const std::string& clip, std::vector<std::string> options) {
    input_ = work_.path() / clip;
    if (!fs::exists(input_)) fs::copy_file(Clip(clip), input_);
    std::vector<std::string> arguments{"/i", input_.string()};
    for (auto& option : options) arguments.push_back(option);
    return program_.Run(arguments);
  }
  fs::path Output() const { return fs::path(input_).replace_extension(".jpg"); }

  ProgramCopy program_;
  test_support::ScratchFolder work_;
  fs::path input_;
};

TEST_F(GrabJobProgramTest, StillAtTwoSecondsOfA25FpsClipIsFrame50AtTheCellSize) {
  const ProgramRun run = Job("h264_bframes.mp4", {"/p", "2", "/s", "320x240"});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_TRUE(IsJpeg(Output()));
  const QImage still = Load(Output());
  ASSERT_EQ(still.size(), QSize(320, 240));
  EXPECT_EQ(test_support::ReadFrameCode(still, 0, 0, 320, 240), 50);
}

// The still at P is the frame on screen P seconds after the first frame's
// start, whatever the rate: the last frame starting at or before then.
TEST_F(GrabJobProgramTest, StillAtPIsTheFrameOnScreenPSecondsIn) {
  const struct {
    const char* clip;
    const char* position;
    int frame;
  } cases[] = {
      {"h264_bframes.mp4", "3", 75},  // 25 fps: frame fps x P
      {"ntsc.mp4", "2", 59},          // frame 60 starts at 2.002 s
      {"film.mp4", "3", 71},          // frame 72 starts at 3.003 s
      {"half_rate.mp4", "3", 37},     // 12.5 fps: frame 37 starts at 2.96 s
      {"slideshow.mp4", "9", 3},      // 0.4 fps: frame 3 starts at 7.5 s
      {"two_rate.mp4", "3", 62},      // 50 frames at 25 fps, then 12.5 fps: frame 62 starts at 2.96 s
  };
  for (const auto& c : cases) {
    const ProgramRun run = Job(c.clip, {"/p", c.position, "/s", "320x240"});
    ASSERT_EQ(run.status, 0) << c.clip << ": " << run.err;
    EXPECT_EQ(test_support::ReadFrameCode(Load(Output()), 0, 0, 320, 240), c.frame)
        << c.clip << " at " << c.position << " s";
  }
  const ProgramRun pastTheEnd = Job("slideshow.mp4", {"/p", "20"});  // the last frame ends at 20 s
  EXPECT_EQ(pastTheEnd.status, 1);
  EXPECT_NE(pastTheEnd.err.find("There was an error writing the AVI to the screen."), std::string::npos);
}

TEST_F(GrabJobProgramTest, StillIsFittedOnBlackOrKeepsTheVideosOwnSize) {
  ProgramRun run = Job("mpeg4_bframes.avi", {"/p", "1", "/s", "160x90"});  // an AVI, opened directly
  ASSERT_EQ(run.status, 0) << run.err;
  QImage still = Load(Output());
  ASSERT_EQ(still.size(), QSize(160, 90));
  EXPECT_LT(qGray(still.pixel(5, 45)), 16) << "the band left of a 4:3 frame in 16:9 is black";
  EXPECT_EQ(test_support::ReadFrameCode(still, 20, 0, 120, 90), 25);

  run = Job("mpeg4_bframes.avi", {"/p", "1"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Load(Output()).size(), QSize(320, 240));
}

TEST_F(GrabJobProgramTest, SheetOfNineCellsHasTheFormulaSizeAndEvenlySpacedFrames) {
  const ProgramRun run = Job("h264_bframes.mp4", {"/m", "3x3", "/s", "160x120"});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_TRUE(IsJpeg(Output()));
  const QImage sheet = Load(Output());
  ASSERT_EQ(sheet.size(), QSize(500, 470));
  // 200 frames, d = 10: frames 20, 40, ... 180, row by row.
  int expected = 20;
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column, expected += 20)
      EXPECT_EQ(test_support::ReadFrameCode(sheet, 5 + column * 165, 95 + row * 125, 160, 120), expected)
          << row << "," << column;
}

TEST_F(GrabJobProgramTest, ThreeByOneOfTwentyFiveFramesTakesFrames6And12And19) {
  const ProgramRun run = Job("h264_25frames.mp4", {"/m", "3x1", "/s", "160x120"});
  ASSERT_EQ(run.status, 0) << run.err;
  const QImage sheet = Load(Output());
  ASSERT_EQ(sheet.size(), QSize(500, 220));
  const int expected[] = {6, 12, 19};
  for (int column = 0; column < 3; ++column)
    EXPECT_EQ(test_support::ReadFrameCode(sheet, 5 + column * 165, 95, 160, 120), expected[column]) << column;
}

// A clip of fewer frames than its grid needs makes its whole sheet, the last
// slots showing its last frame.
TEST_F(GrabJobProgramTest, ClipsShorterThanTheirGridMakeTheirSheet) {
  const struct {
    const char* clip;
    const char* grid;
    int columns, rows;
    std::vector<int> frames;
  } cases[] = {
      {"short_1.mp4", "3x3", 3, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"short_2.mp4", "3x3", 3, 3, {0, 0, 1, 1, 1, 1, 1, 1, 1}},  // 0.2, 0.4, ... 1.8 frames
      {"short_4.mp4", "3x3", 3, 3, {0, 1, 1, 2, 2, 2, 3, 3, 3}},  // 0.4, 0.8, ... 3.6 frames
      {"short_4.mp4", "4x2", 4, 2, {0, 1, 1, 2, 2, 3, 3, 3}},
  };
  for (const auto& c : cases) {
    const ProgramRun run = Job(c.clip, {"/m", c.grid, "/s", "160x120"});
    ASSERT_EQ(run.status, 0) << c.clip << " " << c.grid << ": " << run.err;
    const QImage sheet = Load(Output());
    ASSERT_EQ(sheet.size(), QSize(165 * c.columns + 5, 125 * c.rows + 95)) << c.clip;
    for (int k = 0; k < c.columns * c.rows; ++k)
      EXPECT_EQ(test_support::ReadFrameCode(sheet, 5 + k % c.columns * 165, 95 + k / c.columns * 125, 160, 120),
                c.frames[static_cast<size_t>(k)])
          << c.clip << " " << c.grid << " cell " << k;
  }
}

TEST_F(GrabJobProgramTest, AnyOutputNameGetsJpegData) {
  const fs::path png = work_.path() / "sheet.png";
  const ProgramRun run = Job("h264_25frames.mp4", {"/m", "1x1", "/s", "64x48", "/o", png.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_TRUE(IsJpeg(png));
  EXPECT_EQ(Load(png).size(), QSize(64, 48));
}

// A value that does not convert, lies out of range or gives no cell is
// refused before anything is written, naming the value and the form expected.
TEST_F(GrabJobProgramTest, NumberAndSizeValuesThatBreakTheRuleAreRefused) {
  struct Case {
    const char* option;
    const char* value;
    const char* form;
  } const cases[] = {
      {"/m", "4X4", "CxR"},   {"/m", "abc", "CxR"},  {"/m", "0x0", "CxR"},
      {"/m", "18446744073709551619x1", "CxR"},       {"/m", "200x200", "CxR"},
      {"/s", "0x0", "WxH"},   {"/s", "big", "WxH"},  {"/p", "18446744073709551620", "seconds"},
      {"/q", "300", "0 to 255"},                     {"/q", "99999999999999999999999", "0 to 255"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + c.value);
    const ProgramRun run = Job("h264_25frames.mp4", {c.option, c.value});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(std::string("\"") + c.value + "\""), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.form), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(Output()));
  }
}

// In the settings file such a value keeps the default and says so.
TEST_F(GrabJobProgramTest, ASettingsValueThatGivesNoCellKeepsTheDefault) {
  program_.WriteSettings("[Setting]\nThumbnails=4X4\nScreenSize=64x48\n");
  const ProgramRun run = Job("h264_25frames.mp4", {});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("Thumbnails=4X4"), std::string::npos) << run.err;
  EXPECT_EQ(Load(Output()).size(), QSize(64, 48)) << "the still of the default 1x1 grid";
}

TEST_F(GrabJobProgramTest, SettingsFileSetsTheDefaultsAndOptionsOverrideThem) {
  program_.WriteSettings("[Setting]\r\nThumbnails=2x2\r\nScreenSize=80x60\r\n");
  ProgramRun run = Job("h264_25frames.mp4", {});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Load(Output()).size(), QSize(175, 225));
  run = Job("h264_25frames.mp4", {"/m", "1x1"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Load(Output()).size(), QSize(80, 60));
}

TEST_F(GrabJobProgramTest, ImpossibleSheetsAreRefusedBeforeAnyFrameIsTaken) {
  // A grid or side past the limits breaks the value rule (status 2); a sheet
  // of sides within them can still be too large, which the job refuses.
  const struct {
    const char* grid;
    const char* size;
    const char* named;
    int status;
  } cases[] = {{"3x3", "100000x100000", "100000x100000", 2},
               {"2000x2000", "160x120", "2000x2000", 2},
               {"3x3", "30000x30000", "30000x30000", 1}};
  for (const auto& c : cases) {
    const ProgramRun run = Job("h264_25frames.mp4", {"/m", c.grid, "/s", c.size});
    EXPECT_EQ(run.status, c.status) << c.grid;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(Output())) << "no frame was written for " << c.grid;
  }
}

TEST_F(GrabJobProgramTest, AudioOnlyFileSaysItHasNoVideoStream) {
  for (const char* clip : {"audio_only.m4a", "audio_only.mkv"}) {
    const ProgramRun run = Job(clip, {"/m", "3x3"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Stillreel: The file has no video stream:\nStillreel: " + input_.string() + "\n");
    EXPECT_FALSE(fs::exists(Output()));
  }
}

// Through the frame server the messages name the video, not the script, and say why.
TEST_F(GrabJobProgramTest, AFileThatCannotBeOpenedIsNamedWithTheReason) {
  const fs::path garbage = work_.path() / "Urlaub kaputt.mkv";
  std::ofstream(garbage, std::ios::binary) << std::string(4096, 'x');
  const fs::path missing = work_.path() / "weg.mkv";
  const std::pair<fs::path, std::string> cases[] = {
      {garbage, "Invalid data found when processing input"},
      {missing, "No such file or directory"},
  };
  for (const auto& [video, reason] : cases) {
    const ProgramRun run = program_.Run({"/i", video.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Stillreel: Unable to open file:\nStillreel: " + video.string() + "\nStillreel: " + reason + "\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("VB263.avs"), std::string::npos) << run.err;
  }
}

// A still the video does not reach keeps the frame message's first line, as
// scripts know it, and says under it which video and why: its length (to the
// end of the last frame) and the position asked for. Through the script
// (.mp4, .webm) and directly (.avi) alike.
TEST_F(GrabJobProgramTest, StillOutsideTheVideoSaysTheLengthAndThePositionAskedFor) {
  const struct {
    const char* clip;
    const char* position;
    const char* length;
    const char* asked;
  } cases[] = {
      {"h264_25frames.mp4", "100", "00:00:01,000", "00:01:40"},
      {"slideshow.mp4", "20", "00:00:20,000", "00:00:20"},  // exactly at the last frame's end
      {"ntsc.mp4", "-1", "00:00:03,003", "-00:00:01"},     // before the start
      {"vp9.webm", "5", "00:00:04,000", "00:00:05"},
      {"mpeg4_bframes.avi", "3600", "00:00:06,000", "01:00:00"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = Job(c.clip, {"/p", c.position});
    EXPECT_EQ(run.status, 1) << c.clip;
    EXPECT_EQ(run.err, "Error: There was an error writing the AVI to the screen.\n"
                       "Error: File: " + input_.string() + "\n"
                       "Error: The video is " + std::string(c.length) + " long; the still was asked for at " +
                       c.asked + ".\n")
        << c.clip;
    EXPECT_FALSE(fs::exists(Output())) << c.clip;
  }
}

// An MJPEG AVI whose frames from one second on are noise: every chunk of its
// movi list after the first 25 keeps its first two bytes (the JPEG start
// marker) and is random after them, the chunk sizes and the index untouched.
std::string WithNoisyFramesAfterOneSecond(std::string avi) {
  const size_t movi = avi.find("movi");
  const size_t end = std::min(avi.find("idx1", movi), avi.size());
  std::mt19937 noise(21);
  int chunk = 0;
  for (size_t at = movi + 4; at + 8 <= end; ++chunk) {
    uint32_t size = 0;
    std::memcpy(&size, avi.data() + at + 4, sizeof size);
    if (chunk >= 25 && avi.compare(at, 4, "00dc") == 0)
      for (size_t i = at + 8 + 2; i < at + 8 + size && i < end; ++i) avi[i] = static_cast<char>(noise() & 0xFF);
    at += 8 + size + (size & 1);
  }
  return avi;
}

// The decoder's reason for a frame it cannot give stands on a line of its own
// under the frame message, as the open failure's does.
TEST_F(GrabJobProgramTest, AFrameThatCannotBeDecodedIsReportedWithTheReason) {
  input_ = work_.path() / "noisy.avi";
  std::ofstream(input_, std::ios::binary) << WithNoisyFramesAfterOneSecond(Bytes(Clip("mjpeg.avi")));
  const ProgramRun good = program_.Run({"/i", input_.string(), "/p", "0"});
  ASSERT_EQ(good.status, 0) << "the first second decodes: " << good.err;
  const ProgramRun broken = program_.Run({"/i", input_.string(), "/p", "2"});
  EXPECT_EQ(broken.status, 1);
  EXPECT_NE(broken.err.find("Error: There was an error writing the AVI to the screen.\n"
                            "Error: Invalid data found when processing input\n"),
            std::string::npos)
      << broken.err;
}

TEST_F(GrabJobProgramTest, AStreamWithoutADecoderSaysSoWithTheReason) {
  const ProgramRun run = Job("unknown_codec.avi", {"/p", "1"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Stillreel: 没有合适这个视频的解码器!\nStillreel: no decoder for this stream\n");
  EXPECT_FALSE(fs::exists(Output()));
}

TEST_F(GrabJobProgramTest, UnwritableOutputShowsTheSaveFailure) {
  const fs::path notAFolder = work_.path() / "plain";
  std::ofstream(notAFolder) << "x";
  for (const fs::path& output : {work_.path() / "missing" / "out.jpg", notAFolder / "out.jpg"}) {
    const ProgramRun run = Job("h264_25frames.mp4", {"/o", output.string()});
    EXPECT_EQ(run.status, 1) << output;
    EXPECT_NE(run.err.find("错误: 在保存图片的过程中发生错误:"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(output));
  }
}

TEST_F(GrabJobProgramTest, OutputNamingTheVideoIsRefusedAndTheVideoKept) {
  const ProgramRun first = Job("h264_25frames.mp4", {"/o", (work_.path() / "h264_25frames.mp4").string()});
  EXPECT_EQ(first.status, 1);
  EXPECT_EQ(Bytes(input_), Bytes(Clip("h264_25frames.mp4")));

  // A video whose own name ends in .jpg would be its own default output.
  const fs::path named = work_.path() / "clip.jpg";
  fs::copy_file(Clip("mjpeg.avi"), named);
  const ProgramRun second = program_.Run({"/i", named.string()});
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.err.find("would overwrite the video itself"), std::string::npos) << second.err;
  EXPECT_EQ(Bytes(named), Bytes(Clip("mjpeg.avi")));
}

TEST_F(GrabJobProgramTest, TheScriptIsGoneAfterTheRun) {
  const ProgramRun run = Job("h264_25frames.mp4", {});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(fs::exists(program_.runtimeFolder() / "VB263.avs"));
  for (const auto& entry : fs::directory_iterator(program_.runtimeFolder()))
    EXPECT_EQ(entry.path().extension(), ".lock") << "only the single-instance lock stays: " << entry.path();
}

// Scripts read the saved picture's path from standard output: its bytes as
// they are, on one line, and nothing at all when no picture was saved.
TEST_F(GrabJobProgramTest, SavedPicturesPathIsTheOnlyLineOnStandardOutput) {
  const fs::path chosen = work_.path() / "chosen out.png";
  const struct {
    std::string clip;
    std::vector<std::string> options;
    int status;
    std::string output;  // "" when nothing is saved
  } cases[] = {
      {"h264_25frames.mp4", {"/m", "2x2", "/s", "80x60"}, 0, (work_.path() / "h264_25frames.jpg").string()},
      {"h264_25frames.mp4", {"/o", chosen.string()}, 0, chosen.string()},
      {"h264_25frames.mp4", {"/p", "100"}, 1, ""},  // past the end: no picture
      {"audio_only.m4a", {}, 1, ""},
  };
  for (const auto& c : cases) {
    const ProgramRun run = Job(c.clip, c.options);
    EXPECT_EQ(run.status, c.status) << c.clip << ": " << run.err;
    EXPECT_EQ(run.out, c.output.empty() ? "" : c.output + "\n") << c.clip;
    if (!c.output.empty()) {
      EXPECT_TRUE(IsJpeg(c.output));
    }
  }

  const fs::path named = work_.path() / "Ein Clip \xC3\xA4 \xE6\x97\xA5.mp4";
  fs::copy_file(Clip("h264_25frames.mp4"), named);
  const ProgramRun run = program_.Run({named.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, (work_.path() / "Ein Clip \xC3\xA4 \xE6\x97\xA5.jpg").string() + "\n");
  EXPECT_EQ(run.err.find(work_.path().string()), std::string::npos) << "the path is not repeated on standard error";
}

TEST(GrabJobProgramWithoutModuleTest, ScriptInputNeedsTheFrameServer) {
  ProgramCopy program;
  const ProgramRun run = program.Run({"/i", Clip("h264_25frames.mp4")});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("Error: error: AviSynth 2.5.7 not installed"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace stillreel
