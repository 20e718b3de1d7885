// Batch runs of the built program over folder trees of generated clips.
#include <gtest/gtest.h>

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "support/program_copy.h"
#include "support/scratch.h"

namespace stillreel {
namespace {

namespace fs = std::filesystem;
using test_support::ProgramCopy;
using test_support::ProgramRun;

std::string Clip(const std::string& name) { return std::string(STILLREEL_VIDEO_FIXTURES) + "/" + name; }

std::set<std::string> FilesBelow(const fs::path& root) {
  std::set<std::string> files;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
    if (!it->is_directory() || it->is_symlink()) files.insert(fs::relative(it->path(), root).native());
  return files;
}

QSize PictureSize(const fs::path& path) {
  return QImage(QString::fromLocal8Bit(path.c_str())).size();
}

size_t CountLines(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

class BatchProgramTest : public ::testing::Test {
 protected:
  // good clips at the top, in a sub-folder and under a name with quotes and a
  // space; a cut-short clip, an audio-only one, and a link back up.
  BatchProgramTest() {
    fs::create_directories(library_ / "sub");
    fs::copy_file(Clip("h264_25frames.mp4"), library_ / "one.mp4");
    fs::copy_file(Clip("ntsc.mp4"), library_ / "sub" / "two.mp4");
    fs::copy_file(Clip("h264_25frames.mp4"), library_ / "sub" / "it's \"three\" 3.mp4");
    const std::string cut = test_support::ReadWholeFile(Clip("h264_bframes.mp4")).substr(0, 3000);
    test_support::WriteWholeFile(library_ / "broken.mp4", cut);
    const std::string audio = "ffmpeg -v error -y -i '" + Clip("h264_bframes.mp4") + "' -vn -c copy '" +
                              (library_ / "sub" / "audio.mkv").string() + "'";
    EXPECT_EQ(std::system(audio.c_str()), 0);
    fs::create_directory_symlink("..", library_ / "sub" / "loop");
    before_ = FilesBelow(library_);
  }

  ProgramRun Batch(std::vector<std::string> options) {
    std::vector<std::string> arguments{"--batch"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return program_.Run(arguments);
  }

  ProgramCopy program_;
  test_support::ScratchFolder work_;
  fs::path library_ = work_.path() / "library";
  fs::path out_ = work_.path() / "out";
  std::set<std::string> before_;
};

TEST_F(BatchProgramTest, EveryGoodClipGetsItsSheetAndEachBadOneALine) {
  const ProgramRun run = Batch({"--recursive", "--grid", "2x2", "--size", "80x60", library_.string()});
  EXPECT_EQ(run.status, 1) << run.err;
  std::set<std::string> expected = before_;
  for (const char* sheet : {"one.jpg", "sub/two.jpg", "sub/it's \"three\" 3.jpg"}) {
    expected.insert(sheet);
    EXPECT_EQ(PictureSize(library_ / sheet), QSize(175, 225)) << sheet;
  }
  EXPECT_EQ(FilesBelow(library_), expected);
  EXPECT_NE(run.err.find((library_ / "broken.mp4").string() + ": "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find((library_ / "sub" / "audio.mkv").string() + ": "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("5 files: 3 saved, 0 skipped, 2 failed\n"), std::string::npos) << run.err;
  EXPECT_EQ(CountLines(run.err), 3u) << run.err;
  // The failure is the rest of the line: the path once, the reason after a colon.
  EXPECT_NE(run.err.find((library_ / "broken.mp4").string() + ": Unable to open file: "), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("broken.mp4"), run.err.rfind("broken.mp4")) << run.err;
  // Each saved picture's path on a line of standard output, as each is done.
  std::set<std::string> listed;
  for (size_t start = 0, end; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1)
    listed.insert(run.out.substr(start, end - start));
  EXPECT_EQ(listed, (std::set<std::string>{(library_ / "one.jpg").string(), (library_ / "sub/two.jpg").string(),
                                           (library_ / "sub/it's \"three\" 3.jpg").string()}));
  EXPECT_EQ(CountLines(run.out), 3u) << run.out;
}

// --json-lines: one object per video, whatever became of it, and a name
// with a line feed in it stays within its line.
TEST_F(BatchProgramTest, JsonLinesReportEveryVideoOnALineOfItsOwn) {
  fs::copy_file(Clip("h264_25frames.mp4"), library_ / "two\nlines.mp4");
  test_support::WriteWholeFile(library_ / "one.jpg", "not ours");
  const ProgramRun run = Batch({"--json-lines", "--json", "--jobs", "1", "--grid", "2x1", library_.string()});
  EXPECT_EQ(run.status, 1) << run.err;
  std::map<std::string, QJsonObject> byPath;
  size_t lines = 0;
  for (size_t start = 0, end; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1, ++lines) {
    const QJsonObject line = QJsonDocument::fromJson(QByteArray::fromStdString(run.out.substr(start, end - start))).object();
    byPath[line["path"].toString().toStdString()] = line;
  }
  EXPECT_EQ(lines, 3u) << run.out;
  const QJsonObject made = byPath[(library_ / "two\nlines.mp4").string()];
  EXPECT_EQ(made["status"].toString(), "saved") << run.out;
  EXPECT_EQ(made["picture"].toString().toStdString(), (library_ / "two\nlines.jpg").string());
  EXPECT_EQ(made["record"].toString().toStdString(), (library_ / "two\nlines.jpg.json").string());
  EXPECT_TRUE(fs::exists(library_ / "two\nlines.jpg.json"));
  for (const char* failed : {"broken.mp4", "one.mp4"}) {
    const QJsonObject line = byPath[(library_ / failed).string()];
    EXPECT_EQ(line["status"].toString(), "failed") << failed << ": " << run.out;
    EXPECT_TRUE(line["picture"].isNull()) << failed;
    EXPECT_FALSE(line["reason"].toString().isEmpty()) << failed;
  }
}

TEST_F(BatchProgramTest, OutputFolderMirrorsTheTreeAndSkipExistingKeepsWhatIsThere) {
  fs::create_directories(out_);
  // A picture of ours made before: left as it is. One PATH: its tree straight below the folder.
  ASSERT_EQ(Batch({"--grid", "2x2", "--output-dir", (out_ / "sub").string(), (library_ / "sub" / "two.mp4").string()})
                .status,
            0);
  const std::string kept = test_support::ReadWholeFile(out_ / "sub" / "two.jpg");
  const ProgramRun run = Batch({"--recursive", "--skip-existing", "--grid", "1x1", "--output-dir", out_.string(),
                                library_ / "one.mp4", (library_ / "sub").string()});
  EXPECT_EQ(run.status, 1) << run.err;  // the audio-only clip
  EXPECT_EQ(test_support::ReadWholeFile(out_ / "sub" / "two.jpg"), kept);
  EXPECT_EQ(PictureSize(out_ / "one.jpg"), QSize(320, 240));
  EXPECT_EQ(PictureSize(out_ / "sub" / "it's \"three\" 3.jpg"), QSize(320, 240));
  // Several PATHs: the tree below each under the PATH's name; a file PATH's picture straight in.
  EXPECT_EQ(FilesBelow(out_), (std::set<std::string>{"one.jpg", "sub/two.jpg", "sub/it's \"three\" 3.jpg"}));
  EXPECT_EQ(FilesBelow(library_), before_) << "nothing is written beside the videos";
  EXPECT_NE(run.err.find("4 files: 2 saved, 1 skipped, 1 failed\n"), std::string::npos) << run.err;
}

// Two camera cards' STREAM folders, and a nested folder beside its copy,
// into one output folder: each PATH's tree under a name of its own.
TEST_F(BatchProgramTest, SeveralPathsIntoOneOutputFolderKeepTheirTreesApart) {
  for (const char* card : {"cardA", "cardB"}) {
    fs::create_directories(work_.path() / card / "STREAM");
    fs::copy_file(Clip("h264_25frames.mp4"), work_.path() / card / "STREAM" / "00000.MTS");
  }
  const ProgramRun run =
      Batch({"--grid", "1x1", "--output-dir", out_.string(), (work_.path() / "cardA/STREAM").string(),
             (work_.path() / "cardB/STREAM/").string(), (work_.path() / "cardB/STREAM/00000.MTS").string(),
             (work_.path() / "cardA/STREAM/00000.MTS").string()});
  EXPECT_EQ(run.status, 0) << run.err;
  // The file PATHs repeat videos of the folders: each is made once, where it first comes.
  EXPECT_EQ(FilesBelow(out_), (std::set<std::string>{"STREAM/00000.jpg", "STREAM-2/00000.jpg"}));
  EXPECT_NE(run.err.find("2 files: 2 saved"), std::string::npos) << run.err;

  // Two file PATHs of one name alike.
  fs::remove_all(out_);
  const ProgramRun files = Batch({"--grid", "1x1", "--output-dir", out_.string(),
                                  (work_.path() / "cardA/STREAM/00000.MTS").string(),
                                  (work_.path() / "cardB/STREAM/00000.MTS").string()});
  EXPECT_EQ(files.status, 0) << files.err;
  EXPECT_EQ(FilesBelow(out_), (std::set<std::string>{"00000.jpg", "00000-2.jpg"}));
}

TEST_F(BatchProgramTest, ABadCommandLineEndsWithStatusTwoAndWritesNothing) {
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--grid", "3by3", library_.string()}, {"--bogus", library_.string()}, {}}) {
    const ProgramRun run = Batch(options);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("usage: stillreel --batch"), std::string::npos) << run.err;
  }
  EXPECT_EQ(FilesBelow(library_), before_);
}

// The usage asked for goes to standard output, status 0, and nothing runs; a
// dash path after "--" is a path again.
TEST_F(BatchProgramTest, HelpPrintsTheBatchUsageAndRunsNothing) {
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--help"}, {"-h"}, {"--grid=2x2", library_.string(), "-h"}}) {
    const ProgramRun run = Batch(options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("usage: stillreel --batch", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("--frames-from SHEET.json"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");
  }
  EXPECT_EQ(FilesBelow(library_), before_);
  const ProgramRun dashed = Batch({"--", "-h"});
  EXPECT_EQ(dashed.status, 1);
  EXPECT_NE(dashed.err.find("-h"), std::string::npos) << dashed.err;
}

// A stop signal mid-run: the run ends with 128 + its number, each picture is
// either the old one, untouched, or a whole new one, and nothing else is left.
TEST_F(BatchProgramTest, AStopSignalLeavesEveryPictureWholeOrUntouched) {
  const fs::path many = work_.path() / "many";
  fs::create_directories(many);
  constexpr int kClips = 12;
  for (int i = 0; i < kClips; ++i) {
    const std::string name = "clip" + std::to_string(10 + i);
    fs::copy_file(Clip("h264_bframes.mp4"), many / (name + ".mp4"));
    test_support::WriteWholeFile(many / (name + ".jpg"), "old");
  }
  test_support::RunningProgram run =
      program_.Start({"--batch", "--overwrite", "--jobs", "2", "--grid", "5x5", many.string()});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  auto anyNew = [&] {
    for (const auto& entry : fs::directory_iterator(many))
      if (entry.path().extension() == ".jpg" && test_support::ReadWholeFile(entry.path()) != "old") return true;
    return false;
  };
  while (!anyNew() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  run.Signal(SIGTERM);
  const ProgramRun result = run.Finish();
  EXPECT_EQ(result.status, 128 + SIGTERM) << result.err;
  EXPECT_NE(result.err.find(" not run\n"), std::string::npos) << result.err;
  int untouched = 0;
  std::set<std::pair<int, int>> sizes;
  for (const auto& entry : fs::directory_iterator(many)) {
    const std::string name = entry.path().filename().native();
    if (entry.path().extension() == ".mp4") continue;
    ASSERT_EQ(entry.path().extension(), ".jpg") << "left behind: " << name;
    if (test_support::ReadWholeFile(entry.path()) == "old") {
      ++untouched;
      continue;
    }
    const QSize size = PictureSize(entry.path());
    EXPECT_FALSE(size.isEmpty()) << name << " is not a whole picture";
    sizes.insert({size.width(), size.height()});
  }
  EXPECT_EQ(sizes.size(), 1u) << "every new picture is the same whole sheet";
  EXPECT_GT(untouched, 0) << "the signal came after the last picture";
}

// True while a batch run's copy for that video runs (its command line, in /proc).
bool CopyRunsFor(const fs::path& video) {
  const std::string wanted = std::string("--batch-item") + '\0' + video.string() + '\0';
  std::error_code error;
  for (fs::directory_iterator it("/proc", error); !error && it != fs::directory_iterator(); it.increment(error))
    if (test_support::ReadWholeFile(it->path() / "cmdline").find(wanted) != std::string::npos) return true;
  return false;
}

// A short clip, then two long enough to decode that the second is still
// under way when the run is stopped: a.mp4, b.mp4, c.mp4.
bool MakeSlowFolder(const fs::path& folder) {
  fs::create_directories(folder);
  fs::copy_file(Clip("h264_25frames.mp4"), folder / "a.mp4");
  const std::string slow = "ffmpeg -v error -y -f lavfi -i testsrc2=duration=10:size=1920x1080:rate=30 -c:v libx264 "
                           "-preset ultrafast -g 300 '" + (folder / "b.mp4").string() + "'";
  if (std::system(slow.c_str()) != 0) return false;
  fs::copy_file(folder / "b.mp4", folder / "c.mp4");
  return true;
}

// The copy under way when the run is stopped is counted as stopped, not as
// failed, and has no failure line; the video after it is not run. Each is
// told so on its JSON line.
TEST_F(BatchProgramTest, ACopyUnderWayWhenTheRunStopsIsStoppedNotFailed) {
  const fs::path folder = work_.path() / "stop";
  ASSERT_TRUE(MakeSlowFolder(folder));
  test_support::RunningProgram run =
      program_.Start({"--batch", "--json-lines", "--jobs", "1", "--grid", "8x8", "--size", "160x120", folder.string()});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!CopyRunsFor(folder / "b.mp4") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  run.Signal(SIGTERM);
  const ProgramRun result = run.Finish();
  EXPECT_EQ(result.status, 128 + SIGTERM) << result.err;
  EXPECT_EQ(result.err, "3 files: 1 saved, 0 skipped, 0 failed, 1 stopped, 1 not run\n");
  std::vector<std::string> statuses;
  for (size_t start = 0, end; (end = result.out.find('\n', start)) != std::string::npos; start = end + 1) {
    const QJsonObject line =
        QJsonDocument::fromJson(QByteArray::fromStdString(result.out.substr(start, end - start))).object();
    statuses.push_back(fs::path(line["path"].toString().toStdString()).filename().string() + " " +
                       line["status"].toString().toStdString());
  }
  EXPECT_EQ(statuses, (std::vector<std::string>{"a.mp4 saved", "c.mp4 not_run", "b.mp4 stopped"})) << result.out;
}

// A listing whose reader goes away (| head -1) stops the run as a stop signal
// does: the copy under way is stopped and gone, the rest not run, the summary
// still told, and the status is the one a broken pipe gives.
TEST_F(BatchProgramTest, AListingClosedEarlyStopsTheRunCleanly) {
  const fs::path folder = work_.path() / "listed";
  ASSERT_TRUE(MakeSlowFolder(folder));
  const fs::path status = work_.path() / "status", first = work_.path() / "first";
  const std::string script = "{ \"$@\"; echo $? > '" + status.string() + "'; } | head -n 1 > '" + first.string() + "'";
  const ProgramRun run = program_
                             .Start({"--batch", "--jobs", "1", "--grid", "8x8", "--size", "160x120", folder.string()},
                                    {"/bin/sh", "-c", script, "sh"})
                             .Finish();
  EXPECT_EQ(test_support::ReadWholeFile(status), std::to_string(128 + SIGPIPE) + "\n") << run.err;
  EXPECT_EQ(test_support::ReadWholeFile(first), (folder / "a.jpg").string() + "\n");
  EXPECT_EQ(run.err, "stillreel --batch: standard output can no longer be written, so the run stops\n"
                     "3 files: 1 saved, 0 skipped, 0 failed, 1 stopped, 1 not run\n");
  EXPECT_FALSE(CopyRunsFor(folder / "b.mp4")) << "a copy outlived its run";
  EXPECT_FALSE(fs::exists(folder / "b.jpg"));
  EXPECT_FALSE(fs::exists(folder / "c.jpg"));
}

TEST_F(BatchProgramTest, BatchRunsIgnoreTheSingleInstanceRuleAndEachOther) {
  // Two batch runs of the same program copy at once, on disjoint shards.
  fs::path shardOut[2] = {work_.path() / "s0", work_.path() / "s1"};
  ProgramRun runs[2];
  std::thread other([&] {
    runs[1] = Batch({"--recursive", "--shard", "1/2", "--output-dir", shardOut[1].string(), library_.string()});
  });
  runs[0] = Batch({"--recursive", "--shard", "0/2", "--output-dir", shardOut[0].string(), library_.string()});
  other.join();
  // By the hash of the relative path, shard 0 has one.mp4 and sub/audio.mkv;
  // shard 1 broken.mp4, sub/it's… and sub/two.mp4.
  EXPECT_EQ(runs[0].status, 1) << runs[0].err;
  EXPECT_EQ(runs[1].status, 1) << runs[1].err;
  EXPECT_EQ(FilesBelow(shardOut[0]), (std::set<std::string>{"one.jpg"}));
  EXPECT_EQ(FilesBelow(shardOut[1]), (std::set<std::string>{"sub/two.jpg", "sub/it's \"three\" 3.jpg"}));
}

// A folder walk takes the one list of video extensions, with --ext's
// additions; a file under a name that as often holds sound alone and holds
// no video is passed by, not failed, unless it was named itself.
TEST_F(BatchProgramTest, AWalkTakesTheListAndExtAndPassesBySoundOnlyFiles) {
  const fs::path mixed = work_.path() / "mixed";
  fs::create_directories(mixed);
  fs::copy_file(Clip("audio_only.mkv"), mixed / "sound.mka");
  fs::copy_file(Clip("reencoded.mkv"), mixed / "film.MKA");
  fs::copy_file(Clip("h264_25frames.mp4"), mixed / "clip.mkv2");
  fs::copy_file(Clip("h264_25frames.mp4"), mixed / "card.mxf");
  // Its picture's name is film.MKA's: passed by, it takes none.
  const std::string ogg = "ffmpeg -v error -y -f lavfi -i sine=d=1 -c:a flac '" + (mixed / "film.ogg").string() + "'";
  ASSERT_EQ(std::system(ogg.c_str()), 0);

  ProgramRun run = Batch({"--grid", "1x1", "--ext", "+mkv2,.foo", mixed.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find(": 3 saved, 2 skipped, 0 failed\n"), std::string::npos) << run.err;
  for (const char* picture : {"film.jpg", "clip.jpg", "card.jpg"}) EXPECT_TRUE(fs::exists(mixed / picture)) << picture;
  EXPECT_FALSE(fs::exists(mixed / "sound.jpg"));

  // Without the addition, clip.mkv2 is no video's name.
  for (const char* picture : {"film.jpg", "clip.jpg", "card.jpg"}) fs::remove(mixed / picture);
  run = Batch({"--grid", "1x1", mixed.string()});
  EXPECT_NE(run.err.find(": 2 saved, 2 skipped, 0 failed\n"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(mixed / "clip.jpg"));

  // A list of its own in place of the one list.
  fs::remove(mixed / "film.jpg");
  fs::remove(mixed / "card.jpg");
  run = Batch({"--grid", "1x1", "--ext", "MKV2", mixed.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(FilesBelow(mixed), (std::set<std::string>{"sound.mka", "film.MKA", "clip.mkv2", "card.mxf", "film.ogg",
                                                       "clip.jpg"}));

  // Named, a sound-only file fails as before.
  run = Batch({"--grid", "1x1", (mixed / "film.ogg").string()});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find((mixed / "film.ogg").string() + ": "), std::string::npos) << run.err;
}

// --dry-run lists what the run would make and skip, one line each on
// standard output, and writes nothing: no picture, record or folder.
TEST_F(BatchProgramTest, ADryRunListsWhatWouldBeMadeAndSkippedAndWritesNothing) {
  ASSERT_EQ(Batch({"--grid", "2x2", library_ / "one.mp4"}).status, 0);
  before_ = FilesBelow(library_);
  const ProgramRun run = Batch({"--dry-run", "--recursive", "--skip-existing", "--json", "--output-dir",
                                out_.string(), library_.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string lib = library_.string() + "/", out = out_.string() + "/";
  EXPECT_EQ(run.out, "make\t" + lib + "broken.mp4\t" + out + "broken.jpg\n" +
                     "make\t" + lib + "one.mp4\t" + out + "one.jpg\n" +
                     "make\t" + lib + "sub/audio.mkv\t" + out + "sub/audio.jpg\n" +
                     "make\t" + lib + "sub/it's \"three\" 3.mp4\t" + out + "sub/it's \"three\" 3.jpg\n" +
                     "make\t" + lib + "sub/two.mp4\t" + out + "sub/two.jpg\n");
  EXPECT_EQ(run.err, "dry run: 5 files: 5 to make, 0 to skip, 0 would fail\n");
  EXPECT_FALSE(fs::exists(out_));

  // Beside the videos, one.jpg is there; a file that is not ours would fail.
  test_support::WriteWholeFile(library_ / "sub" / "two.jpg", "not ours");
  const ProgramRun beside = Batch({"--dry-run", "--recursive", "--skip-existing", library_.string()});
  EXPECT_EQ(beside.status, 1) << beside.err;
  EXPECT_NE(beside.out.find("skip\t" + lib + "one.mp4\t" + lib + "one.jpg\n"), std::string::npos) << beside.out;
  EXPECT_EQ(beside.out.find("two.mp4"), std::string::npos) << beside.out;
  EXPECT_NE(beside.err.find(lib + "sub/two.mp4: "), std::string::npos) << beside.err;
  EXPECT_NE(beside.err.find("dry run: 5 files: 3 to make, 1 to skip, 1 would fail\n"), std::string::npos) << beside.err;
  fs::remove(library_ / "sub" / "two.jpg");
  EXPECT_EQ(FilesBelow(library_), before_);
}

// --shard env takes a Slurm array task's place, and refuses the run with
// status 2 when the variables it needs are not there.
TEST_F(BatchProgramTest, AShardFromTheEnvironmentIsTheArrayTasksShare) {
  setenv("SLURM_ARRAY_TASK_ID", "2", 1);
  setenv("SLURM_ARRAY_TASK_MIN", "1", 1);
  setenv("SLURM_ARRAY_TASK_COUNT", "2", 1);
  const ProgramRun fromSlurm = Batch({"--dry-run", "--recursive", "--shard", "env", library_.string()});
  const ProgramRun oneBased = Batch({"--dry-run", "--recursive", "--shard", "2/2", "--one-based", library_.string()});
  unsetenv("SLURM_ARRAY_TASK_COUNT");
  const ProgramRun missing = Batch({"--dry-run", "--recursive", "--shard", "env", library_.string()});
  unsetenv("SLURM_ARRAY_TASK_ID");
  unsetenv("SLURM_ARRAY_TASK_MIN");
  EXPECT_EQ(fromSlurm.status, 0) << fromSlurm.err;
  EXPECT_EQ(fromSlurm.out, oneBased.out);
  EXPECT_EQ(CountLines(fromSlurm.out), 3u) << fromSlurm.out;  // share 1 of 2, as the hashes give it
  EXPECT_NE(fromSlurm.out.find("sub/two.mp4"), std::string::npos) << fromSlurm.out;
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err.rfind("stillreel --batch: --shard env: SLURM_ARRAY_TASK_COUNT is not set\n", 0), 0u)
      << missing.err;
  EXPECT_EQ(missing.out, "");
}

}  // namespace
}  // namespace stillreel
