// `stillreel --previews` and `stillreel --batch --previews` end to end: the
// built program, run headless in a private copy, on the generated clips. The
// folder layout, the record against data/stillreel-previews.schema.json
// (python3-jsonschema), what a failed or repeated run leaves, and the
// command lines refused.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/program_copy.h"
#include "support/scratch.h"

namespace stillreel {
namespace {

namespace fs = std::filesystem;
using test_support::ProgramCopy;
using test_support::ProgramRun;

// Runs the built program as a child process on clips copied into a scratch folder, then judges it
// by exit status, output text and the files left behind. The tests expect status 0 when the videos
// are made or passed by, 1 when a video fails or is refused, and 2 when the command line is
// unusable. Folder contents are compared as whole sets, so a stray file fails a test just as a
// missing one does. Several tests run the program repeatedly over one output folder, where what an
// earlier run left decides what the next one does.
std::string Clip(const std::string& name) { return std::string(STILLREEL_VIDEO_FIXTURES) + "/" + name; }

// "" when the record is valid, else the validator's reasons.
std::string SchemaProblems(const fs::path& record) {
  test_support::ScratchFolder scratch;
  const fs::path reasons = scratch.path() / "reasons";
  // The single quotes keep a path with spaces, such as "talk one.trickplay", as one shell
  // argument, so no path passed here may contain a single quote itself. The validator's standard
  // error goes to the scratch file to be read back as the failure text.
  const std::string command = std::string("python3 '") + STILLREEL_RECORD_VALIDATOR + "' '" +
                              STILLREEL_PREVIEWS_SCHEMA + "' '" + record.string() + "' 2>'" + reasons.string() + "'";
  if (std::system(command.c_str()) == 0) return "";
  // The prefix keeps the result non-empty even if the command failed without writing a reason, so
  // a failure cannot pass for "".
  return "invalid record: " + test_support::ReadWholeFile(reasons);
}

// Every file below folder, relative to it.
std::set<std::string> FilesBelow(const fs::path& folder) {
  std::set<std::string> files;
  // The iterator throws when the folder does not exist, so callers assert the run's status first.
  // Directories are walked but not listed, which means an empty one goes unnoticed.
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), folder).string());
  return files;
}

// GoogleTest builds a new fixture object for each test, so neither the program copy nor the work
// folder carries anything from one test to the next.
class PreviewsProgramTest : public ::testing::Test {
 protected:
  // The name may hold subfolders, as in "videos/sub/b.webm"; they are made before the copy, which
  // would fail without them.
  fs::path Copy(const std::string& clip, const std::string& name) {
    const fs::path path = work_.path() / name;
    fs::create_directories(path.parent_path());
    fs::copy_file(Clip(clip), path, fs::copy_options::overwrite_existing);
    return path;
  }
  // Takes the list by value because it puts the mode's flag in front. Callers therefore begin with
  // the output folder, and batch tests, whose first argument is "--batch", call the program
  // directly.
  ProgramRun Previews(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "--previews");
    return program_.Run(arguments);
  }

  ProgramCopy program_;
  test_support::ScratchFolder work_;
};

TEST_F(PreviewsProgramTest, EachVideoGetsItsFolderWithTheFormsAskedForAndAValidRecord) {
  const fs::path out = work_.path() / "out";
  const fs::path first = Copy("h264_bframes.mp4", "talk one.mp4");  // 8 s
  const fs::path second = Copy("rotated.mp4", "in/portrait.v2.mp4");  // 2 s, shown 320x240
  const ProgramRun run = Previews({out.string(), "--interval", "1000", "--tile=3x2", "--width", "160",
                                   "--formats", "bif,vtt,hls", first.string(), second.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  // 8 s at one tile per 1000 ms makes 8 tiles. A 3x2 sheet holds 6, so 0.jpg is full and 1.jpg
  // takes the last two.
  EXPECT_EQ(FilesBelow(out / "talk one.trickplay"),
            (std::set<std::string>{"160 - 3x2/0.jpg", "160 - 3x2/1.jpg", "previews.json", "thumbnails.bif",
                                   "thumbnails.vtt", "tiles.m3u8"}));
  // Two tiles fit on one sheet. Just the last extension is dropped from "portrait.v2.mp4", and the
  // video's own "in" folder does not show up in the output path.
  EXPECT_EQ(FilesBelow(out / "portrait.v2.trickplay"),
            (std::set<std::string>{"160 - 3x2/0.jpg", "previews.json", "thumbnails.bif", "thumbnails.vtt",
                                   "tiles.m3u8"}));
  EXPECT_EQ(SchemaProblems(out / "talk one.trickplay/previews.json"), "");
  EXPECT_EQ(SchemaProblems(out / "portrait.v2.trickplay/previews.json"), "");
  const std::string vtt = test_support::ReadWholeFile(out / "talk one.trickplay/thumbnails.vtt");
  // The tile for second 7 is index 7: 7 - 6 = 1 puts it in the second place of sheet 1, so x is 1
  // * 160 and y is 0. The spaces of the folder "160 - 3x2" have to be written as %20 in the link.
  EXPECT_NE(vtt.find("00:00:07.000 --> 00:00:08.000\n160%20-%203x2/1.jpg#xywh=160,0,160,120\n"), std::string::npos)
      << vtt;
}

TEST_F(PreviewsProgramTest, OnlyTheFormsAskedForAreWritten) {
  const fs::path out = work_.path() / "out";
  const fs::path video = Copy("h264_25frames.mp4", "clip.mp4");
  struct Case {
    const char* formats;
    std::set<std::string> files;
  };
  // With no --width or --tile given, the sheets' folder shows the defaults, "320 - 10x10". The bif
  // case expects no sheet at all.
  const Case cases[] = {
      {"vtt", {"320 - 10x10/0.jpg", "previews.json", "thumbnails.vtt"}},
      {"hls", {"320 - 10x10/0.jpg", "previews.json", "tiles.m3u8"}},
      {"bif", {"previews.json", "thumbnails.bif"}},
  };
  for (const Case& c : cases) {
    // Without this, the forms written for the previous case would still be in the folder and spoil
    // the comparison of the whole set.
    fs::remove_all(out);
    const ProgramRun run = Previews({out.string(), "--interval", "200", "--formats", c.formats, video.string()});
    ASSERT_EQ(run.status, 0) << c.formats << run.err;
    EXPECT_EQ(FilesBelow(out / "clip.trickplay"), c.files) << c.formats;
    EXPECT_EQ(SchemaProblems(out / "clip.trickplay/previews.json"), "") << c.formats;
  }
}

// The record goes first and comes back last: a folder holding it is a
// finished run, which --skip-existing passes by and a failed run never leaves.
TEST_F(PreviewsProgramTest, TheRecordMarksAFinishedRunOnly) {
  const fs::path out = work_.path() / "out";
  const fs::path video = Copy("h264_bframes.mp4", "clip.mp4");
  const fs::path folder = out / "clip.trickplay";
  ASSERT_EQ(Previews({out.string(), "--interval", "2000", video.string()}).status, 0);
  // The missing sheet is the probe: a run that did the work again would bring it back, so its
  // absence after the next run shows that the video was passed by.
  fs::remove(folder / "320 - 10x10/0.jpg");
  ASSERT_EQ(Previews({out.string(), "--skip-existing", "--interval", "2000", video.string()}).status, 0);
  EXPECT_FALSE(fs::exists(folder / "320 - 10x10/0.jpg")) << "a finished run is passed by";

  // A sheet that cannot be replaced (a folder stands at its path) fails the
  // run after the folder's files began to change.
  fs::create_directories(folder / "320 - 10x10/0.jpg/held");
  // Run without --skip-existing, since the record of the first run is still there and would let
  // the program pass the video by before it met the obstacle.
  const ProgramRun failed = Previews({out.string(), "--interval", "2000", video.string()});
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find(video.string()), std::string::npos) << failed.err;
  EXPECT_FALSE(fs::exists(folder / "previews.json")) << "a failed run leaves no record of a finished one";

  fs::remove_all(folder / "320 - 10x10/0.jpg");
  // The same flag that passed the video by earlier now lets it be made, because the failed run
  // took the record away.
  const ProgramRun again = Previews({out.string(), "--skip-existing", "--interval", "2000", video.string()});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(fs::exists(folder / "320 - 10x10/0.jpg"));
  EXPECT_TRUE(fs::exists(folder / "previews.json"));
}

TEST_F(PreviewsProgramTest, AVideoThatFailsIsNamedAndTheOthersAreMade) {
  const fs::path out = work_.path() / "out";
  const fs::path good = Copy("h264_25frames.mp4", "good.mp4");
  const fs::path bad = work_.path() / "bad.mp4";
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // program starts.
  std::ofstream(bad) << "text";
  // The good video stands between two that fail, so its previews show that the run carries on
  // after a failure.
  const ProgramRun run = Previews({out.string(), bad.string(), good.string(), Clip("audio_only.m4a")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(bad.string()), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("audio_only.m4a"), std::string::npos) << run.err;
  EXPECT_TRUE(fs::exists(out / "good.trickplay/previews.json"));
  EXPECT_FALSE(fs::exists(out / "bad.trickplay/previews.json"));
}

TEST_F(PreviewsProgramTest, VideosSharingAFolderAndOversizedSheetsAreRefusedBeforeAnythingIsWritten) {
  const fs::path out = work_.path() / "out";
  const fs::path mp4 = Copy("h264_25frames.mp4", "a.mp4");
  const fs::path mkv = Copy("h264_bframes.mkv", "a.mkv");
  // Both "a.mp4" and "a.mkv" lead to "a.trickplay". Neither is preferred: each is reported with
  // the other's path, and the folder is not made.
  const ProgramRun shared = Previews({out.string(), mp4.string(), mkv.string()});
  EXPECT_EQ(shared.status, 1);
  EXPECT_NE(shared.err.find(mp4.string() + ": its previews folder would be that of " + mkv.string()),
            std::string::npos) << shared.err;
  EXPECT_NE(shared.err.find(mkv.string() + ": its previews folder would be that of " + mp4.string()),
            std::string::npos) << shared.err;
  EXPECT_FALSE(fs::exists(out / "a.trickplay"));

  const ProgramRun huge = Previews({out.string(), "--width", "4096", "--tile", "10x10", mp4.string()});
  EXPECT_EQ(huge.status, 1);
  // A tile 4096 wide is 3072 high here, and ten of them each way give 40960x30720.
  EXPECT_NE(huge.err.find("the sheets would be 40960x30720 pixels"), std::string::npos) << huge.err;
  EXPECT_FALSE(fs::exists(out / "a.trickplay"));
  // One tile a picture fits where the sheets do not.
  EXPECT_EQ(Previews({out.string(), "--width", "4096", "--tile", "10x10", "--formats", "bif", mp4.string()}).status, 0);

  // 120 s at a tile a millisecond: more tiles than one video's previews take.
  const fs::path still = work_.path() / "still.mkv";
  ASSERT_EQ(std::system(("ffmpeg -hide_banner -loglevel error -f lavfi -i color=s=32x32:r=1:d=120 -c:v ffv1 '" +
                         still.string() + "'").c_str()),
            0);
  // 120 s is 120000 ms, so one tile per millisecond goes well past the limit of 100000. The tiny
  // one-frame-a-second clip keeps the input cheap to make.
  const ProgramRun dense = Previews({out.string(), "--interval", "1", still.string()});
  EXPECT_EQ(dense.status, 1);
  EXPECT_NE(dense.err.find("a tile every 1 ms would make more than 100000 tiles"), std::string::npos) << dense.err;
  EXPECT_FALSE(fs::exists(out / "still.trickplay"));
}

TEST_F(PreviewsProgramTest, UnusableCommandLinesAreRefusedWithTheUsage) {
  const std::string video = Clip("h264_25frames.mp4");
  const std::string out = (work_.path() / "out").string();
  // The first case passes nothing but --previews, and the second an output folder without a video.
  // "10" lacks the "x" of a tile size, "vtt," ends in an empty form, --skip-existing takes no
  // value, and the last case leaves --interval without one.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {out},
      {out, "--interval", "0", video},
      {out, "--interval", "1.5", video},
      {out, "--tile", "0x3", video},
      {out, "--tile", "10", video},
      {out, "--width", "wide", video},
      {out, "--formats", "gif", video},
      {out, "--formats", "vtt,", video},
      {out, "--formats=", video},
      {out, "--skip-existing=yes", video},
      {out, "--bogus", video},
      {out, video, "--interval"},
  };
  for (const auto& arguments : cases) {
    const ProgramRun run = Previews(arguments);
    EXPECT_EQ(run.status, 2) << testing::PrintToString(arguments);
    EXPECT_NE(run.err.find("usage: stillreel --previews"), std::string::npos) << run.err;
  }
  // One check after the loop covers all the cases, since they share the output path and nothing
  // clears it between them.
  EXPECT_FALSE(fs::exists(out));
}

// The record names the video by its absolute path, size and modification
// time; --skip-existing, alone or in a batch, makes a changed video's
// previews again and passes an unchanged one by.
TEST_F(PreviewsProgramTest, SkipExistingNoticesAChangedVideo) {
  const fs::path out = work_.path() / "out";
  const fs::path video = Copy("h264_25frames.mp4", "videos/clip.mp4");
  const fs::path folder = out / "clip.trickplay", sheet = folder / "320 - 10x10/0.jpg";
  const std::vector<std::string> single = {"--previews", out.string(), "--interval", "500", video.string()};
  const std::vector<std::string> batch = {"--batch", "--previews", "--output-dir", out.string(), "--interval", "500",
                                          (work_.path() / "videos").string()};
  for (const auto& arguments : {single, batch}) {
    fs::remove_all(out);
    ASSERT_EQ(program_.Run(arguments).status, 0);
    const std::string record = test_support::ReadWholeFile(folder / "previews.json");
    // This looks for the path as plain text inside the JSON, which holds as long as the path has
    // no character that the record would escape.
    EXPECT_NE(record.find("\"absolute_path\": \"" + fs::absolute(video).string() + "\""), std::string::npos) << record;
    EXPECT_NE(record.find("\"modified\": \""), std::string::npos) << record;
    EXPECT_EQ(SchemaProblems(folder / "previews.json"), "");

    std::vector<std::string> skipping = arguments;
    // Inserting after the first argument keeps the mode flag in front, so the output folder no
    // longer directly follows --previews in the single form. Both forms have to accept that order.
    skipping.insert(skipping.begin() + 1, "--skip-existing");
    fs::remove(sheet);
    ASSERT_EQ(program_.Run(skipping).status, 0);
    EXPECT_FALSE(fs::exists(sheet)) << arguments[0] << ": the same video is passed by";
    // Moves the time by 5 s and leaves the content alone, so the size still matches and the time
    // by itself must cause the new run.
    fs::last_write_time(video, fs::last_write_time(video) + std::chrono::seconds(5));
    const ProgramRun changed = program_.Run(skipping);
    ASSERT_EQ(changed.status, 0) << changed.err;
    EXPECT_TRUE(fs::exists(sheet)) << arguments[0] << ": a video changed since is made again";
  }
}

TEST_F(PreviewsProgramTest, BatchNamesTheFoldersAsPicturesAndSkipsFinishedOnes) {
  Copy("h264_25frames.mp4", "videos/a.mp4");
  Copy("vp9.webm", "videos/sub/b.webm");
  const fs::path out = work_.path() / "out";
  const std::vector<std::string> arguments = {"--batch", "--recursive", "--previews", "--output-dir", out.string(),
                                              "--interval", "500", "--formats", "vtt,bif",
                                              (work_.path() / "videos").string()};
  const ProgramRun run = program_.Run(arguments);
  ASSERT_EQ(run.status, 0) << run.err;
  // A batch with --output-dir keeps the videos' subfolders: "videos/sub/b.webm" becomes
  // "sub/b.trickplay" below the output folder.
  EXPECT_EQ(FilesBelow(out), (std::set<std::string>{"a.trickplay/320 - 10x10/0.jpg", "a.trickplay/previews.json",
                                                     "a.trickplay/thumbnails.bif", "a.trickplay/thumbnails.vtt",
                                                     "sub/b.trickplay/320 - 10x10/0.jpg",
                                                     "sub/b.trickplay/previews.json",
                                                     "sub/b.trickplay/thumbnails.bif",
                                                     "sub/b.trickplay/thumbnails.vtt"}));
  // The record stays in place, so the folder still counts as finished although one of its files is
  // gone.
  fs::remove(out / "a.trickplay/thumbnails.vtt");
  std::vector<std::string> skipping = arguments;
  skipping.insert(skipping.begin() + 1, "--skip-existing");
  const ProgramRun again = program_.Run(skipping);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_FALSE(fs::exists(out / "a.trickplay/thumbnails.vtt"));
}

// Each folder made is listed on standard output; a video that fails has one
// line that names it once.
TEST_F(PreviewsProgramTest, BatchListsTheFoldersAndNamesAFailedVideoOnce) {
  Copy("h264_25frames.mp4", "videos/a.mp4");
  const fs::path bad = work_.path() / "videos" / "b.mp4";
  test_support::WriteWholeFile(bad, "not a video");
  const ProgramRun run = program_.Run({"--batch", "--previews", "--interval", "500", (work_.path() / "videos").string()});
  EXPECT_EQ(run.status, 1) << run.err;
  // No --output-dir is given, so the folder is made beside its video. The exact comparison also
  // shows that the failed video adds no line to standard output.
  EXPECT_EQ(run.out, (work_.path() / "videos" / "a.trickplay").string() + "\n");
  EXPECT_NE(run.err.find(bad.string() + ": "), std::string::npos) << run.err;
  // The first and last places found are the same just when the path occurs once. Two failed
  // searches would be equal too, which the check above rules out.
  EXPECT_EQ(run.err.find(bad.string()), run.err.rfind(bad.string())) << run.err;
}

}  // namespace
}  // namespace stillreel
