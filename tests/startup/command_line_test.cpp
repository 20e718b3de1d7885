#include <gtest/gtest.h>

#include "startup/command_line.h"

namespace stillreel {
namespace {

// Settings-file values the command line starts from.
JobSettings FromSettings() {
  JobSettings job;
  job.Position = 11;
  job.ScreenSize = "320x240";
  job.Thumbnails = "2x2";
  job.Quality = 77;
  job.AVSInput = 0;
  return job;
}

JobSettings Read(const std::string& text) {
  JobSettings job = FromSettings();
  ReadArgumentText(text, job);
  return job;
}

struct InputCase {
  const char* text;
  const char* input;
};

// Which text names the input, under the option-mark rule.
TEST(ArgumentTextTest, InputPath) {
  const InputCase cases[] = {
      {"\"/clips/a b.mkv\"", "/clips/a b.mkv"},                 // quotes removed
      {"/home/u/My Clips/a.mkv", "/home/u/My Clips/a.mkv"},     // slashes and spaces: no option mark
      {" /v/a.mkv ", " /v/a.mkv "},                              // a plain path keeps its spaces
      {"/x/a.mkv", "/x/a.mkv"},                                  // a folder called x
      {"/i /x/a.mkv", "/x/a.mkv"},
      {"/i /home/u/x", "/home/u/x"},
      {"/i /clips/a.avi", "/clips/a.avi"},                       // not split inside the path
      {"/I /clips/a.avi", "/clips/a.avi"},                       // upper-case option letter
      {"/i   /a.avi", "  /a.avi"},                               // one space belongs to the option
      {"/i /v/\"a\".mkv", "/v/a.mkv"},
      {"/clips/a.avi /x", ""},                                   // once a mark stands, only i names the input
      {"/i /v/a.mkv/x", "/v/a.mkv/x"},                           // "/x" not after a space
      {"/i /v/My /Mkv/a.mkv", "/v/My /Mkv/a.mkv"},               // "/M" followed by a letter
      {"/i/v/a.mkv", "/i/v/a.mkv"},                              // "/i" not followed by a space
      {"/i /v/one.mkv /i /v/two.mkv", "/v/two.mkv"},             // later overrides earlier
      {"/i", ""},                                                // a mark with no value
  };
  for (const InputCase& c : cases) EXPECT_EQ(Read(c.text).InputPath, c.input) << "text: " << c.text;
}

TEST(ArgumentTextTest, FullCommandLine) {
  JobSettings job = Read("/i /home/u/a.avi /m 4x3 /q 90 /o /tmp/sheet.png /s 160x120 /p 5 /a 1 /x");
  EXPECT_EQ(job.InputPath, "/home/u/a.avi");
  EXPECT_EQ(job.Thumbnails, "4x3");
  EXPECT_EQ(job.Quality, 90);
  EXPECT_EQ(job.OutputPath, "/tmp/sheet.png");
  EXPECT_EQ(job.ScreenSize, "160x120");
  EXPECT_EQ(job.Position, 5);
  EXPECT_EQ(job.AVSInput, 1);
  EXPECT_TRUE(job.ExitAfterJob);
}

TEST(ArgumentTextTest, NumbersRoundOrKeepTheSettingsValue) {
  EXPECT_EQ(Read("/p 2.5").Position, 2);
  EXPECT_EQ(Read("/p 3.5").Position, 4);
  EXPECT_EQ(Read("/p -3").Position, -3);
  EXPECT_EQ(Read("/p ten").Position, 11);
  EXPECT_EQ(Read("/p 2147483648").Position, 11);
  EXPECT_EQ(Read("/p 5 /p 7").Position, 7);
  EXPECT_EQ(Read("/q 300").Quality, 77);
  EXPECT_EQ(Read("/q abc").Quality, 77);
  EXPECT_EQ(Read("/q 100").Quality, 100);
  EXPECT_EQ(Read("/q 90 /q abc").Quality, 90);
  EXPECT_EQ(Read("/a 1e0").AVSInput, 0);
}

// The first value that breaks the one rule is named, with the form expected;
// paths and the rest are not values of a form.
TEST(ArgumentTextTest, ValuesThatBreakTheRuleAreRefusedByName) {
  struct Case {
    const char* text;
    const char* refusal;  // nullptr: nothing refused
  } const cases[] = {
      {"/i a.mp4 /m 4X4", "The value \"4X4\" of /m is refused: not two numbers joined by a lower-case x. Expected CxR"},
      {"/i a.mp4 /m 0x0 /q abc", "The value \"0x0\" of /m is refused: gives no cell"},
      {"/i a.mp4 /q abc", "The value \"abc\" of /q is refused: not a number. Expected a number from 0 to 255"},
      {"/i a.mp4 /p 18446744073709551620", "The value \"18446744073709551620\" of /p is refused: out of range"},
      {"/i a.mp4 /s 0x0", "The value \"0x0\" of /s is refused: gives no pixel. Expected WxH"},
      {"/i a.mp4 /m \"4x4\" /s 320x240 /q 90 /p 3 /a 1", nullptr},
      {"/i /v/4X4.mp4 /o /v/0x0.jpg", nullptr},
      {"/v/a.mp4", nullptr},
  };
  for (const auto& c : cases) {
    const auto refusal = RefusedArgumentValue(c.text);
    if (!c.refusal) {
      EXPECT_FALSE(refusal) << c.text << ": " << MessageText(*refusal);
    } else {
      ASSERT_TRUE(refusal) << c.text;
      EXPECT_EQ(MessageText(*refusal).rfind(c.refusal, 0), 0u) << MessageText(*refusal);
    }
  }
}

TEST(ArgumentTextTest, TextValuesAreTakenAsGiven) {
  EXPECT_EQ(Read("/m 3X3").Thumbnails, "3X3");
  EXPECT_EQ(Read("/s  640x480").ScreenSize, " 640x480");
  EXPECT_EQ(Read("/o /out/My Sheet.png").OutputPath, "/out/My Sheet.png");
  EXPECT_EQ(Read("/m \"4x4\"").Thumbnails, "4x4");
}

TEST(ArgumentTextTest, ExitAfterJob) {
  EXPECT_TRUE(Read("/X").ExitAfterJob);
  EXPECT_TRUE(Read("x /i /v/a.mkv").ExitAfterJob);     // piece 0 counts too
  EXPECT_FALSE(Read("/x/a.mkv").ExitAfterJob);         // a plain path
  EXPECT_FALSE(Read("/i /v/a.mkv").ExitAfterJob);
  // A path "/x" given to an option is a mark of its own: the option is left
  // without a value and the run closes after the job.
  JobSettings job = Read("/i /v/a.mkv /o /x");
  EXPECT_TRUE(job.ExitAfterJob);
  EXPECT_EQ(job.OutputPath, "");
}

TEST(ArgumentTextTest, OnlyEightOptionsAfterTheFirstMarkCount) {
  JobSettings job = Read("/p 1 /p 2 /p 3 /p 4 /p 5 /p 6 /p 7 /p 8 /q 9 /x");
  EXPECT_EQ(job.Position, 8);
  EXPECT_EQ(job.Quality, 77);
  EXPECT_FALSE(job.ExitAfterJob);
}

TEST(ArgumentTextTest, SlotsAreTrimmedOfSpacesOnly) {
  CommandTokens tokens = SplitAtOptionMarks("lead  /i  /v/a.mkv\t /x");
  EXPECT_EQ(tokens[0], "lead");
  EXPECT_EQ(tokens[1], "i  /v/a.mkv\t");
  EXPECT_EQ(tokens[2], "x");
  EXPECT_EQ(tokens[3], "");
}

TEST(DefaultOutputPathTest, CutBeforeTheLastDotOfTheFileName) {
  EXPECT_EQ(DefaultOutputPath("/clips/a b.mkv", ".jpg"), "/clips/a b.jpg");
  EXPECT_EQ(DefaultOutputPath("/clips/clip", ".jpg"), "/clips/clip.jpg");
  // A dot in a folder's name is no extension: the picture stays beside the video.
  EXPECT_EQ(DefaultOutputPath("/media/my.videos/clip", ".jpg"), "/media/my.videos/clip.jpg");
  EXPECT_EQ(DefaultOutputPath("my.dir/clip", ".png"), "my.dir/clip.png");
  EXPECT_EQ(DefaultOutputPath("my.dir/clip.mkv", ".jpg"), "my.dir/clip.jpg");
  EXPECT_EQ(DefaultOutputPath("clip.mkv", ".jpg"), "clip.jpg");
  EXPECT_EQ(DefaultOutputPath("/media/.hidden", ".jpg"), "/media/.jpg");
  EXPECT_EQ(DefaultOutputPath("", ".jpg"), ".jpg");
  EXPECT_EQ(DefaultOutputPath("/clips/a.b.mkv", ".webp"), "/clips/a.b.webp");
}

}  // namespace
}  // namespace stillreel
